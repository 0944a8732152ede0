#pragma once

#include "core/offline/offline_store.h"
#include "core/utils/provider_container.h"
#include "features/inventory/models/inventory_adjustment.h"

#include <qcorotask.h>

#include <memory>
#include <vector>

namespace tpos {

// An adjustment recorded but not yet queued for the server, and how far it got.
struct OpenInventoryAdjustment {
    InventoryAdjustment adjustment;
    bool contextUpdated = false; // the register context already shows it
};

// The inventory adjustments recorded on this device ("inventory_adjustments", keyed by id). While
// an adjustment is being recorded, a marker in "inventory_adjustments_open" holds it whole, made
// durable before the adjustment changes anything, so a start after a stop can finish it.
class InventoryLocalRepository {
public:
    static inline const QString collection = QStringLiteral("inventory_adjustments");
    static inline const QString openCollection = QStringLiteral("inventory_adjustments_open");

    explicit InventoryLocalRepository(std::shared_ptr<OfflineStore> store);

    QCoro::Task<> save(InventoryAdjustment adjustment);
    // Newest "created_at" first. One unreadable record fails the whole list (OfflineStoreFormatError).
    QCoro::Task<std::vector<InventoryAdjustment>> all();

    // Writes (or rewrites) the open marker and flushes the store.
    QCoro::Task<> markOpen(OpenInventoryAdjustment open);
    // Flushes the store (so what the adjustment wrote, its queue entry included, is durable before
    // the marker that would redo it goes), removes the marker and flushes again.
    QCoro::Task<> markFinished(QString id);
    // Forgets an adjustment that never changed stock: its stored record, then its marker.
    QCoro::Task<> drop(QString id);
    // The adjustments whose marker is still there, oldest first.
    QCoro::Task<std::vector<OpenInventoryAdjustment>> unfinished();

private:
    std::shared_ptr<OfflineStore> _store;
};

extern const Provider<InventoryLocalRepository> inventoryLocalRepositoryProvider;

} // namespace tpos
