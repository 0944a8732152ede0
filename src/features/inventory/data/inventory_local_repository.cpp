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

} // namespace tpos
