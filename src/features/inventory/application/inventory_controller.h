#pragma once

#include "core/offline/offline_queue.h"
#include "core/utils/async_value.h"
#include "core/utils/clock.h"
#include "core/utils/provider_container.h"
#include "core/utils/serial_chain.h"
#include "core/utils/state_notifier.h"
#include "core/utils/uuid.h"
#include "features/inventory/data/inventory_local_repository.h"
#include "features/inventory/data/local_stock_repository.h"
#include "features/staff/application/employee_permission_check.h"

#include <qcorotask.h>

#include <exception>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace tpos {

class PosBootstrapController;
class PosBootstrapRepository;

using InventoryAdjustmentsState = AsyncValue<std::vector<InventoryAdjustment>>;

// What the daily inventory page enters for one product.
struct InventorySubmission {
    QString productId;
    // The variant entry the page chose; none for a product without variants. Only that variant's
    // stock changes (ledger, register context and the queued entry name it).
    std::optional<QString> productVariantId;
    QString productName;
    QString type = InventoryAdjustment::adjustment; // "stock_count", "adjustment" or "waste"
    double quantity = 0;                            // the signed change the page worked out
    Fils unitCostFils = 0;
    std::optional<double> countedQuantity; // a stock count's counted figure
    std::optional<QString> notes;
    // The entry's stock figure the page showed (and worked the change out from). An entry without a
    // ledger balance yet (one that was never seeded: it keeps no stock, or came after the register
    // context) starts from it, so a count of 7 on a shown 20 moves -13, not +7.
    std::optional<std::int64_t> recordedStock;
};

// The list of inventory adjustments (newest first) and the recording of new ones: each is stored,
// moves the local stock ledger, updates the product's figure in the register context and is queued
// for the server. Only a selling mode that keeps stock allows it.
class InventoryController : public StateNotifier<InventoryAdjustmentsState> {
public:
    static inline const QString notAvailableInMode = QStringLiteral("inventoryNotAvailableForRestaurantMode");
    static constexpr std::int64_t maxShownStock = 999999;

    struct Dependencies {
        std::shared_ptr<InventoryLocalRepository> adjustments;
        std::shared_ptr<LocalStockRepository> stock;
        std::shared_ptr<OfflineQueue> queue;
        // The register context; either may be null (then no context is loaded).
        std::shared_ptr<PosBootstrapController> context;
        std::shared_ptr<PosBootstrapRepository> contextRepository;
        std::shared_ptr<const Clock> clock = std::make_shared<SystemClock>();
        UuidGenerator newId = uuidV4;
        // Who records: only an employee who may manage the inventory.
        ActiveEmployeeSource activeEmployee;
    };

    // The refusal of an adjustment by an employee who may not manage the inventory.
    static inline const QString permissionRequired = QStringLiteral("inventory_permission_required");
    // The refusal of a quantity with a fraction: stock is kept in whole units.
    static inline const QString wholeUnitsRequired = QStringLiteral("whole_units_required");

    explicit InventoryController(Dependencies dependencies);

    // Publishes loading, then the list or the error. Entries left open before it (see
    // submitAdjustment) are settled first, so the list shows what the terminal holds.
    QCoro::Task<> load();
    // The code of the refusal behind the current error state (permissionRequired, a validation
    // code), for a screen to say it in its language; none for other failures and without an error.
    const std::optional<QString>& failureCode() const { return _failureCode; }

    // Never throws: the outcome is the state (loading, then the new list or the error; an employee
    // who may not manage the inventory records nothing and gets permissionRequired's text). A stock
    // count with its counted figure moves the ledger by that figure less the ledger's balance when
    // the count is recorded, whatever the page worked out from the register context (offline sales
    // since the last load have moved the ledger but not the context); a sale made after that comes
    // off the counted stock, also when the count is finished only at the next start.
    //
    // An entry is recorded once its queue entry is written; from then on the server hears of it.
    // One that fails before (the state is the error, and the page says the entry failed) is taken
    // back at once: its record and marker go, and its stock movement is forgotten or, when it had
    // reached the balance, put back. What the page called failed is never applied, so a manager who
    // types it again gets it once. When even taking it back cannot be written, it is taken back
    // before the next entry is recorded (which is refused while that fails) and on the next load;
    // so an entry still open at the next start was followed by no other entry and is finished as it
    // was made.
    QCoro::Task<> submitAdjustment(InventorySubmission submission);

    struct Recovery {
        int completed = 0;
        int withdrawn = 0; // taken back: reported failed, or could not be finished
        // Queued (the server hears of them) but could not be finished now: never taken back, left
        // open for the next settling to finish.
        int kept = 0;
        int failed = 0;             // could not even be taken back: left for the next start
        std::exception_ptr failure; // why the first of those could not
    };
    // Settles every adjustment left open: one being withdrawn is taken back; one a stopped process
    // left recorded but not queued is finished (stock, the stored record, the register context when
    // one is loaded and not yet changed, and the queue entry), and taken back when that fails. One
    // whose queue entry is written is only ever finished. Settlings run one at a time: one asked for
    // while another runs starts when that one is through.
    QCoro::Task<Recovery> recoverPending();

private:
    QCoro::Task<> record(InventorySubmission submission);
    // One settling pass (see recoverPending).
    QCoro::Task<Recovery> settle();
    // Whether the adjustment's queue entry is written: from then on it is recorded.
    QCoro::Task<bool> isQueued(QString id);
    // The steps after the durable marker; each finds its own earlier result. Throws only while the
    // adjustment is not yet queued.
    QCoro::Task<> complete(OpenInventoryAdjustment open);
    // Takes the adjustment back (see submitAdjustment); throws when a write fails.
    QCoro::Task<> withdraw(InventoryAdjustment adjustment);
    // Withdraws the adjustment, or keeps it for the next settling when that fails (and says why).
    struct Withdrawal {
        std::exception_ptr failure; // none when it was taken back
    };
    QCoro::Task<Withdrawal> withdrawOrKeep(InventoryAdjustment adjustment);
    QCoro::Task<> updateRegisterContext(InventoryAdjustment adjustment);
    // What the terminal holds (the repository's list), without the entries reported failed.
    QCoro::Task<std::vector<InventoryAdjustment>> listed();

    Dependencies _deps;
    // The adjustments this controller is recording or finishing now: not left over.
    std::set<QString> _running;
    // Adjustments whose failure was reported and that could not be taken back yet, even by marking
    // them: withdrawn before anything else is recorded.
    std::set<QString> _failed;
    // Open adjustments may be left in the store (at first, and after a failure): settled before the
    // next entry is recorded.
    bool _unsettled = true;
    // The settling passes, one at a time: an entry recorded meanwhile waits for the one running, so
    // a count is measured after what it finishes or takes back has reached the ledger.
    SerialChain _settling;
    std::optional<QString> _failureCode;
};

extern const Provider<InventoryController> inventoryControllerProvider;

// The start-up step: finishes interrupted adjustments through the process's store (without the
// register context, which is not loaded yet) and logs a failure instead of stopping start-up.
void recoverInventoryAdjustmentsAtStartup(ProviderContainer& container);

} // namespace tpos
