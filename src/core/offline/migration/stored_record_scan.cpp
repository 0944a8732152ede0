#include "core/offline/migration/stored_record_scan.h"

#include "core/offline/box/box_value_codec.h"
#include "core/offline/box_offline_store.h"
#include "core/utils/bounded_json.h"

#include <QByteArray>
#include <QCryptographicHash>

namespace tpos {

QCoro::Task<std::vector<StoredRecord>> scanStoredRecords(OfflineStore& store, QString collection) {
    std::vector<StoredRecord> records;
    auto* boxStore = dynamic_cast<BoxOfflineStore*>(&store);
    if (!boxStore) {
        // Other stores hold parsed records only; nothing in them can be unreadable.
        for (auto& entry : co_await store.getAllEntries(collection))
            records.push_back({std::move(entry.key), std::move(entry.value), {}, {}});
        co_return records;
    }
    OfflineDatabase& database = boxStore->database();
    Box& box = collection == QLatin1String("sync_queue") ? database.queue() : database.entities();
    const std::string prefix = toStdString(collection) + "::";
    std::string text;
    for (const auto& [boxKey, plain] : box.textEntriesWithPrefix(prefix)) {
        // Values that are not texts are no records; the store's own listing passes over them too.
        if (!BoxValueCodec::readText(plain.data(), plain.size(), text)) continue;
        StoredRecord stored;
        stored.key = toQString(boxKey.substr(prefix.size()));
        Json parsed = BoundedJson::parse(text, BoundedJson::storedDepth);
        if (parsed.is_discarded()) {
            stored.problem = QStringLiteral("not valid JSON");
            stored.rawText = text;
        } else if (!parsed.is_object()) {
            stored.problem = QStringLiteral("not a JSON object");
            stored.rawText = text;
        } else {
            stored.record = std::move(parsed);
        }
        records.push_back(std::move(stored));
    }
    co_return records;
}

bool fitsBoxKey(const QString& collection, const QString& key) {
    constexpr qsizetype maxBytes = 255;
    return (collection + QStringLiteral("::") + key).toUtf8().size() <= maxBytes;
}

QString backupKeyFor(const QString& prefix, const QString& recordKey) {
    if (fitsBoxKey(QStringLiteral("migration_backups"), prefix + recordKey)) return prefix + recordKey;
    return prefix + QStringLiteral("sha256:") +
           QString::fromLatin1(
               QCryptographicHash::hash(recordKey.toUtf8(), QCryptographicHash::Sha256).toHex());
}

void describeUnreadable(const StoredRecord& stored, Json& backup) {
    backup["unreadable"] = toStdString(stored.problem);
    try {
        Json text(stored.rawText);
        (void)text.dump(); // fails on bytes that are not UTF-8
        backup["raw_text"] = std::move(text);
    } catch (const Json::type_error&) {
        backup["raw_base64"] = QByteArray::fromStdString(stored.rawText).toBase64().toStdString();
    }
}

} // namespace tpos
