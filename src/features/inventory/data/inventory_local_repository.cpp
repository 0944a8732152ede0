#include "features/inventory/data/inventory_local_repository.h"

#include <QSet>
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
    const std::vector<OfflineStoreEntry> markers = co_await _store->getAllEntries(openCollection);
    QSet<QString> withdrawn;
    std::vector<InventoryAdjustment> unstored;
    for (const OfflineStoreEntry& marker : markers) {
        if (isWithdrawing(marker.value)) {
            withdrawn.insert(marker.key);
            continue;
        }
        const InventoryAdjustment open =
            InventoryAdjustment::fromJson(marker.value.value("adjustment", Json::object()));
        if (!open.id.isEmpty()) unstored.push_back(open);
    }
    std::vector<InventoryAdjustment> adjustments;
    adjustments.reserve(records.size() + unstored.size());
    QSet<QString> listed;
    for (const Json& record : records) {
        InventoryAdjustment adjustment = InventoryAdjustment::fromJson(record);
        if (withdrawn.contains(adjustment.id)) continue;
        listed.insert(adjustment.id);
        adjustments.push_back(std::move(adjustment));
    }
    for (InventoryAdjustment& open : unstored) {
        if (!listed.contains(open.id)) adjustments.push_back(std::move(open));
    }
    std::stable_sort(
        adjustments.begin(), adjustments.end(),
        [](const InventoryAdjustment& a, const InventoryAdjustment& b) { return a.createdAt > b.createdAt; });
    co_return adjustments;
}

bool InventoryLocalRepository::isWithdrawing(const Json& marker) {
    return marker.is_object() && marker.value("withdraw", Json(false)) == Json(true);
}

QCoro::Task<> InventoryLocalRepository::markOpen(OpenInventoryAdjustment open) {
    Json marker = Json::object();
    marker["adjustment"] = open.adjustment.toJson();
    marker["context_updated"] = open.contextUpdated;
    if (open.withdraw) marker["withdraw"] = true;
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
        entry.withdraw = isWithdrawing(marker);
        open.push_back(std::move(entry));
    }
    std::stable_sort(open.begin(), open.end(), [](const auto& a, const auto& b) {
        return a.adjustment.createdAt < b.adjustment.createdAt;
    });
    co_return open;
}

} // namespace tpos
