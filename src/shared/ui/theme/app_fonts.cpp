#include "shared/ui/theme/app_fonts.h"

#include "core/errors/app_logger.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>

#include <cstdio>

#if defined(Q_OS_UNIX)
#include <dlfcn.h>
#endif

namespace tpos {

namespace {
// Debian's fonts-noto-core, for when the family is not registered with fontconfig.
constexpr const char* fallbackFolder = "/usr/share/fonts/truetype/noto";

bool familyKnown(const QString& family) {
    return QFontDatabase::families().contains(family);
}

int addFonts(const QDir& folder, const QString& pattern, const QString& family) {
    int loaded = 0;
    for (const QFileInfo& file : folder.entryInfoList({pattern}, QDir::Files, QDir::Name)) {
        const int id = QFontDatabase::addApplicationFont(file.absoluteFilePath());
        if (id >= 0 && QFontDatabase::applicationFontFamilies(id).contains(family)) ++loaded;
    }
    return loaded;
}
} // namespace

QString AppFonts::defaultDirectory() {
#if defined(Q_OS_UNIX)
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&AppFonts::defaultDirectory), &info) != 0 && info.dli_fname) {
        return QFileInfo(QString::fromLocal8Bit(info.dli_fname))
            .absoluteDir()
            .filePath(QStringLiteral("fonts"));
    }
#endif
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data/fonts"));
}

QString AppFonts::load(const QString& directory) {
    const QString preferred = QString::fromLatin1(preferredFamily);
    if (addFonts(QDir(directory), QStringLiteral("Cairo*.ttf"), preferred) > 0 || familyKnown(preferred)) {
        return preferred;
    }
    const QString fallback = QString::fromLatin1(fallbackFamily);
    std::fprintf(
        stderr,
        "tarvelo_pos: the Cairo font files are missing from %s; using %s (run scripts/fetch-fonts.sh)\n",
        qUtf8Printable(directory), fallbackFamily);
    AppLogger::event(QStringLiteral("theme.font_missing"), {{"family", preferred}, {"fallback", fallback}});
    if (!familyKnown(fallback))
        addFonts(QDir(QString::fromLatin1(fallbackFolder)), QStringLiteral("NotoSansArabic-*.ttf"), fallback);
    return fallback;
}

} // namespace tpos
