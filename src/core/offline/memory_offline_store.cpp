#include "core/offline/memory_offline_store.h"

namespace tpos {

QCoro::Task<std::optional<Json>> MemoryOfflineStore::get(QString collection, QString key) {
    const auto collectionIt = _collections.constFind(collection);
    if (collectionIt == _collections.constEnd()) co_return std::nullopt;
    const auto it = collectionIt->values.constFind(key);
    if (it == collectionIt->values.constEnd()) co_return std::nullopt;
    co_return *it;
}

QCoro::Task<> MemoryOfflineStore::put(QString collection, QString key, Json record) {
    if (!record.is_object()) throw OfflineStoreFormatError("a record must be a JSON object");
    OfflineStoreKeys::requireRecord(collection, key);
    auto& records = _collections[collection];
    if (!records.values.contains(key)) records.order.push_back(key);
    records.values.insert(key, std::move(record));
    co_return;
}

QCoro::Task<> MemoryOfflineStore::remove(QString collection, QString key) {
    auto collectionIt = _collections.find(collection);
    if (collectionIt == _collections.end() || !collectionIt->values.remove(key)) co_return;
    auto& order = collectionIt->order;
    order.erase(std::find(order.begin(), order.end(), key));
    co_return;
}

QCoro::Task<std::vector<OfflineStoreEntry>> MemoryOfflineStore::getAllEntries(QString collection) {
    std::vector<OfflineStoreEntry> entries;
    const auto collectionIt = _collections.constFind(collection);
    if (collectionIt == _collections.constEnd()) co_return entries;
    entries.reserve(collectionIt->order.size());
    for (const QString& key : collectionIt->order)
        entries.push_back({key, collectionIt->values.value(key)});
    co_return entries;
}

QCoro::Task<Json> MemoryOfflineStore::getMetadata(QString key) {
    co_return _metadata.value(key, Json());
}

QCoro::Task<> MemoryOfflineStore::setMetadata(QString key, Json value) {
    _metadata.insert(key, std::move(value));
    co_return;
}

QCoro::Task<> MemoryOfflineStore::clearAll() {
    _collections.clear();
    _metadata.clear();
    co_return;
}

} // namespace tpos
