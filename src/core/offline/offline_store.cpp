#include "core/offline/offline_store.h"

#include "core/offline/memory_offline_store.h"
#include "core/utils/bounded_json.h"

namespace tpos {

const Provider<OfflineStore> offlineStoreProvider{"offlineStore",
                                                  [](ProviderContainer&) -> std::shared_ptr<OfflineStore> {
                                                      return std::make_shared<MemoryOfflineStore>();
                                                  }};

QCoro::Task<std::vector<Json>> OfflineStore::getAll(QString collection) {
    auto entries = co_await getAllEntries(std::move(collection));
    std::vector<Json> values;
    values.reserve(entries.size());
    for (auto& entry : entries)
        values.push_back(std::move(entry.value));
    co_return values;
}

QCoro::Task<std::optional<std::string>> OfflineStore::getText(QString collection, QString key) {
    const std::optional<Json> record = co_await get(std::move(collection), std::move(key));
    if (!record) co_return std::nullopt;
    co_return record->dump();
}

QCoro::Task<> OfflineStore::putText(QString collection, QString key, std::string text) {
    Json record = BoundedJson::parse(text, BoundedJson::storedDepth);
    if (record.is_discarded() || !record.is_object())
        throw OfflineStoreFormatError("a record must be a JSON object");
    co_await put(std::move(collection), std::move(key), std::move(record));
}

QCoro::Task<bool> OfflineStore::replaceText(QString collection, QString key,
                                            std::optional<std::string> expected, std::string text) {
    const std::optional<std::string> current = co_await getText(collection, key);
    if (current != expected) co_return false;
    co_await putText(std::move(collection), std::move(key), std::move(text));
    co_return true;
}

QCoro::Task<> OfflineStore::putAll(QString collection, std::vector<OfflineStoreEntry> records) {
    for (OfflineStoreEntry& record : records) {
        auto write = put(collection, std::move(record.key), std::move(record.value));
        co_await std::move(write);
    }
}

QCoro::Task<> OfflineStore::writeText(QString collection, QString key, std::string text) {
    // Written before the call returns: calls land in call order.
    co_await putText(std::move(collection), std::move(key), std::move(text));
}

QCoro::Task<> OfflineStore::visitTexts(QString collection, TextVisitor visit) {
    const auto entries = co_await getAllEntries(std::move(collection));
    for (const auto& entry : entries)
        visit(toStdString(entry.key), entry.value.dump());
}

QCoro::Task<OfflineStore::TextSnapshot> OfflineStore::snapshotTexts(QString collection) {
    const auto entries = co_await getAllEntries(std::move(collection));
    auto owned = std::make_shared<std::vector<std::pair<std::string, std::string>>>();
    owned->reserve(entries.size());
    for (const auto& entry : entries)
        owned->emplace_back(toStdString(entry.key), entry.value.dump());
    TextSnapshot snapshot;
    snapshot.texts.reserve(owned->size());
    for (const auto& [key, text] : *owned)
        snapshot.texts.emplace_back(key, text);
    snapshot.keep = std::move(owned);
    co_return snapshot;
}

namespace OfflineStoreKeys {

bool validCollection(const QString& collection) {
    return !collection.isEmpty() && !collection.contains(QLatin1Char(':'));
}

bool fits(const QString& collection, const QString& key) {
    return validCollection(collection) && collection.toUtf8().size() + 2 + key.toUtf8().size() <= maxBytes;
}

void requireCollection(const QString& collection) {
    if (!validCollection(collection))
        throw OfflineStoreKeyError("not a collection name: \"" + collection.toStdString() + "\"");
}

void requireRecord(const QString& collection, const QString& key) {
    requireCollection(collection);
    if (!fits(collection, key))
        throw OfflineStoreKeyError("the key of a record of " + collection.toStdString() + " is longer than " +
                                   std::to_string(maxBytes) + " bytes");
}

} // namespace OfflineStoreKeys

namespace {
[[noreturn]] void wrongType(const QString& key, const char* expected) {
    throw std::runtime_error("metadata " + toStdString(key) + " is not " + expected);
}
} // namespace

QCoro::Task<std::optional<QString>> metadataText(OfflineStore& store, QString key) {
    const Json value = co_await store.getMetadata(key);
    if (value.is_null()) co_return std::nullopt;
    if (!value.is_string()) wrongType(key, "a text");
    co_return value.get<QString>();
}

QCoro::Task<std::optional<std::int64_t>> metadataInteger(OfflineStore& store, QString key) {
    const Json value = co_await store.getMetadata(key);
    if (value.is_null()) co_return std::nullopt;
    if (!value.is_number_integer()) wrongType(key, "an integer");
    co_return value.get<std::int64_t>();
}

QCoro::Task<std::optional<bool>> metadataBool(OfflineStore& store, QString key) {
    const Json value = co_await store.getMetadata(key);
    if (value.is_null()) co_return std::nullopt;
    if (!value.is_boolean()) wrongType(key, "a boolean");
    co_return value.get<bool>();
}

} // namespace tpos
