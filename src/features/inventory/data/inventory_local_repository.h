#pragma once

#include "core/offline/offline_store.h"
#include "core/utils/provider_container.h"
#include "features/inventory/models/inventory_adjustment.h"

#include <qcorotask.h>

#include <memory>
#include <vector>

namespace tpos {

// The inventory adjustments recorded on this device ("inventory_adjustments", keyed by id).
class InventoryLocalRepository {
public:
    static inline const QString collection = QStringLiteral("inventory_adjustments");

    explicit InventoryLocalRepository(std::shared_ptr<OfflineStore> store);

    QCoro::Task<> save(InventoryAdjustment adjustment);
    // Newest "created_at" first. One unreadable record fails the whole list (OfflineStoreFormatError).
    QCoro::Task<std::vector<InventoryAdjustment>> all();

private:
    std::shared_ptr<OfflineStore> _store;
};

extern const Provider<InventoryLocalRepository> inventoryLocalRepositoryProvider;

} // namespace tpos
