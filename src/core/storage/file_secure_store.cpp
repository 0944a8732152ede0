#include "core/storage/file_secure_store.h"

#include "core/errors/app_exception.h"
#include "core/storage/atomic_file.h"
#include "core/utils/bounded_json.h"

#include <QDir>
#include <QFile>

namespace tpos {

SerialChain FileSecureStore::chain;

FileSecureStore::FileSecureStore(QString directory)
    : _path(QDir(directory).filePath(QStringLiteral("secure_store.json"))) {}

Json FileSecureStore::load() const {
    QFile file(_path);
    if (!file.exists()) return Json::object();
    auto unreadable = [&](const QString& why) {
        return AppException(QStringLiteral("The secure store %1 cannot be read (%2). It was left as it is; "
                                           "restore it or move it away to start without it.")
                                .arg(_path, why));
    };
    if (!file.open(QIODevice::ReadOnly)) throw unreadable(file.errorString());
    const QByteArray content = file.readAll();
    Json parsed = BoundedJson::parse(content, BoundedJson::storedDepth);
    if (parsed.is_discarded()) throw unreadable(QStringLiteral("not valid JSON"));
    if (!parsed.is_object()) throw unreadable(QStringLiteral("not a JSON object"));
    // Entries that are not texts are not ours; they are ignored, and kept on the next write.
    return parsed;
}

void FileSecureStore::save(const Json& entries) const {
    AtomicFile::write(_path, QByteArray::fromStdString(entries.dump()));
}

QCoro::Task<std::optional<QString>> FileSecureStore::read(QString key) {
    return chain.run([this, key]() -> QCoro::Task<std::optional<QString>> {
        const Json entries = load();
        const auto it = entries.find(toStdString(key));
        if (it == entries.end() || !it->is_string()) co_return std::nullopt;
        co_return it->get<QString>();
    });
}

QCoro::Task<> FileSecureStore::write(QString key, QString value) {
    return chain.run([this, key, value]() -> QCoro::Task<> {
        Json entries = load();
        entries[toStdString(key)] = toStdString(value);
        save(entries);
        co_return;
    });
}

QCoro::Task<> FileSecureStore::remove(QString key) {
    return chain.run([this, key]() -> QCoro::Task<> {
        Json entries = load();
        if (entries.erase(toStdString(key)) == 0) co_return; // nothing to delete: the file stays as it is
        save(entries);
    });
}

} // namespace tpos
