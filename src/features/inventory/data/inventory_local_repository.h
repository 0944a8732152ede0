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
    // Its recording failed and the page said so: it is being taken back, never finished.
    bool withdraw = false;
};

// The inventory adjustments recorded on this device ("inventory_adjustments", keyed by id). While
// an adjustment is being recorded, a marker in "inventory_adjustments_open" holds it whole, made
// durable before the adjustment changes anything, so a start after a stop can finish it. A marker
// flagged "withdraw" belongs to an adjustment whose failure was reported: it is taken back, not
// finished, so it is neither listed nor work owed to the server.
class InventoryLocalRepository {
public:
    static inline const QString collection = QStringLiteral("inventory_adjustments");
    static inline const QString openCollection = QStringLiteral("inventory_adjustments_open");

    explicit InventoryLocalRepository(std::shared_ptr<OfflineStore> store);

    QCoro::Task<> save(InventoryAdjustment adjustment);
    // What the terminal holds, newest "created_at" first: the stored adjustments and the open ones
    // a start will finish (also those stopped before their record was stored), without those being
    // withdrawn. One unreadable record fails the whole list (OfflineStoreFormatError).
    QCoro::Task<std::vector<InventoryAdjustment>> all();
    // Whether a stored marker belongs to an adjustment being withdrawn.
    static bool isWithdrawing(const Json& marker);

    // Writes (or rewrites) the open marker and flushes the store; with `withdraw`, the marker says
    // the adjustment is to be taken back.
    QCoro::Task<> markOpen(OpenInventoryAdjustment open);
    // Flushes the store (so what the adjustment wrote, its queue entry included, is durable before
    // the marker that would redo it goes), removes the marker and flushes again.
    QCoro::Task<> markFinished(QString id);
    // Forgets an adjustment whose stock change is taken back: its stored record, then its marker.
    QCoro::Task<> drop(QString id);
    // The adjustments whose marker is still there, oldest first.
    QCoro::Task<std::vector<OpenInventoryAdjustment>> unfinished();

private:
    std::shared_ptr<OfflineStore> _store;
};

extern const Provider<InventoryLocalRepository> inventoryLocalRepositoryProvider;

} // namespace tpos
