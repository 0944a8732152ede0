#include "features/inventory/data/inventory_local_repository.h"

#include <algorithm>

namespace tpos {

const Provider<InventoryLocalRepository> inventoryLocalRepositoryProvider{
    "inventoryLocalRepository", [](ProviderContainer& container) {
        return std::make_shared<InventoryLocalRepository>(container.read(offlineStoreProvider));
    }};

InventoryLocalRepository::InventoryLocalRepository(std::shared_ptr<OfflineStore> store)
    : _store(std::move(store)) {}

QCoro::Task<> InventoryLocalRepository::save(InventoryAdjustment adjustment) {
    auto write = _store->put(collection, adjustment.id, adjustment.toJson());
    co_await std::move(write);
}

QCoro::Task<std::vector<InventoryAdjustment>> InventoryLocalRepository::all() {
    const std::vector<Json> records = co_await _store->getAll(collection);
    std::vector<InventoryAdjustment> adjustments;
    adjustments.reserve(records.size());
    for (const Json& record : records)
        adjustments.push_back(InventoryAdjustment::fromJson(record));
    std::stable_sort(
        adjustments.begin(), adjustments.end(),
        [](const InventoryAdjustment& a, const InventoryAdjustment& b) { return a.createdAt > b.createdAt; });
    co_return adjustments;
}

QCoro::Task<> InventoryLocalRepository::markOpen(OpenInventoryAdjustment open) {
    Json marker = Json::object();
    marker["adjustment"] = open.adjustment.toJson();
    marker["context_updated"] = open.contextUpdated;
    auto write = _store->put(openCollection, open.adjustment.id, std::move(marker));
    co_await std::move(write);
    co_await _store->flush();
}

QCoro::Task<> InventoryLocalRepository::markFinished(QString id) {
    co_await _store->flush();
    auto remove = _store->remove(openCollection, id);
    co_await std::move(remove);
    co_await _store->flush();
}

QCoro::Task<> InventoryLocalRepository::drop(QString id) {
    // The marker goes last: a stop before it leaves the adjustment to be finished as it was made.
    auto record = _store->remove(collection, id);
    co_await std::move(record);
    auto marker = _store->remove(openCollection, id);
    co_await std::move(marker);
    co_await _store->flush();
}

QCoro::Task<std::vector<OpenInventoryAdjustment>> InventoryLocalRepository::unfinished() {
    const std::vector<Json> markers = co_await _store->getAll(openCollection);
    std::vector<OpenInventoryAdjustment> open;
    open.reserve(markers.size());
    for (const Json& marker : markers) {
        OpenInventoryAdjustment entry;
        entry.adjustment = InventoryAdjustment::fromJson(marker.value("adjustment", Json::object()));
        entry.contextUpdated = marker.value("context_updated", false);
        open.push_back(std::move(entry));
    }
    std::stable_sort(open.begin(), open.end(), [](const auto& a, const auto& b) {
        return a.adjustment.createdAt < b.adjustment.createdAt;
    });
    co_return open;
}

} // namespace tpos
