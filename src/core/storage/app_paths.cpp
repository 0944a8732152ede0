#include "core/storage/app_paths.h"

#include <QDir>
#include <QStandardPaths>

namespace tpos {

namespace {
QString& rootOverride() {
    static QString value = qEnvironmentVariable("TARVELO_POS_HOME");
    return value;
}
} // namespace

void AppPaths::setRoot(const QString& root) {
    rootOverride() = root;
}

QString AppPaths::root() {
    return rootOverride();
}

QString AppPaths::documentsDir() {
    if (!rootOverride().isEmpty()) return QDir(rootOverride()).filePath(QStringLiteral("Documents"));
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

QString AppPaths::appSupportDir() {
    if (!rootOverride().isEmpty()) return QDir(rootOverride()).filePath(QStringLiteral("ApplicationSupport"));
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
}

} // namespace tpos
