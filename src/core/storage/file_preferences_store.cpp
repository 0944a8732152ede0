#include "core/storage/file_preferences_store.h"

#include "core/errors/app_logger.h"
#include "core/storage/atomic_file.h"
#include "core/utils/bounded_json.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

namespace tpos {

FilePreferencesStore::FilePreferencesStore(QString directory)
    : _path(QDir(directory).filePath(QStringLiteral("preferences.json"))) {}

void FilePreferencesStore::ensureLoaded() {
    if (_loaded) return;
    _loaded = true;
    QFile file(_path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly)) return;
    const QByteArray content = file.readAll();
    file.close();
    if (content.trimmed().isEmpty()) return;
    Json parsed = BoundedJson::parse(content, BoundedJson::storedDepth);
    if (parsed.is_object()) {
        _values = std::move(parsed);
        return;
    }
    const QString aside = _path + QStringLiteral(".invalid-") +
                          QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddTHHmmss'Z'"));
    QFile::rename(_path, aside);
    AppLogger::event(QStringLiteral("preferences.invalid_file_set_aside"), {{"file", aside}});
}

QCoro::Task<std::optional<QString>> FilePreferencesStore::getString(QString key) {
    ensureLoaded();
    const auto it = _values.find(toStdString(key));
    if (it == _values.end() || !it->is_string()) co_return std::nullopt;
    co_return it->get<QString>();
}

QCoro::Task<> FilePreferencesStore::setString(QString key, QString value) {
    ensureLoaded();
    _values[toStdString(key)] = toStdString(value);
    AtomicFile::write(_path, QByteArray::fromStdString(_values.dump()));
    co_return;
}

} // namespace tpos
