#pragma once

#include "core/money/fils_money.h"
#include "core/offline/offline_queue.h"
#include "core/offline/offline_store.h"
#include "core/utils/clock.h"
#include "core/utils/provider_container.h"
#include "core/utils/uuid.h"
#include "features/inventory/data/local_stock_repository.h"
#include "features/invoices/data/invoice_adjustment_repository.h"
#include "features/invoices/data/pos_invoice_local_repository.h"
#include "features/invoices/models/pos_invoice.h"
#include "features/staff/models/employee.h"

#include <qcorotask.h>

#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace tpos {

// What an adjustment left: the invoice, and whether anything was written (the caller publishes
// the invoice only then).
struct InvoiceAdjustmentOutcome {
    PosInvoice invoice;
    bool changed = false;
};

struct InvoiceAdjustmentRecovery {
    int completed = 0;
    int failed = 0; // left for the next start or the next adjustment of the same invoice
};

// Void, refund and payment-method change of committed invoices. Each takes effect exactly once:
// the intended change is first recorded in "invoice_adjustments" and made durable, then the
// invoice is saved, stock moved and the server's queue entry added (each step finding its own
// earlier result), and the record is removed. A change interrupted at any point, by an error or
// a stopped process, is finished by recoverPending() at start-up, or before the next adjustment
// of the same invoice. A refund or payment change asked for again after it failed half-way (the
// same amount, or the same method) is that earlier one finished, not a second one.
//
// One adjustment at a time: while one runs, every other fails at once with
// "financial_operation_in_progress". The payment-method change takes part too, so it can never
// save its copy of an invoice over a void or refund running alongside.
class InvoiceAdjustmentService {
public:
    using ActiveEmployeeSource = std::function<std::optional<Employee>()>;

    InvoiceAdjustmentService(std::shared_ptr<OfflineStore> store, ActiveEmployeeSource activeEmployee,
                             UuidGenerator newId = uuidV4,
                             std::shared_ptr<const Clock> clock = std::make_shared<SystemClock>());

    // The stored copy of the invoice is the one changed; the given one stands in only when none
    // is stored. A void of an invoice already voided returns it unchanged.
    QCoro::Task<InvoiceAdjustmentOutcome> voidInvoice(PosInvoice invoice, QString reason);
    // `restock` returns at most what was sold and not yet returned (retail mode only).
    QCoro::Task<InvoiceAdjustmentOutcome> refundInvoice(Fils amountFils, PosInvoice invoice, QString reason,
                                                        bool restock = false);
    // One tender line of the whole total in "cash", "knet", "card" or "other". Needs the refund
    // or the void right; the payment it replaces goes into the invoice's adjustment history.
    QCoro::Task<InvoiceAdjustmentOutcome> updatePaymentMethod(PosInvoice invoice, QString method);

    // Finishes every recorded adjustment. A record that fails stays for the next attempt; the
    // others still run.
    QCoro::Task<InvoiceAdjustmentRecovery> recoverPending();

    bool financialOperationInProgress() const { return _inProgress; }

    static inline const QString defaultReason = QStringLiteral("بدون سبب");

private:
    class Turn;
    Turn takeTurn();
    struct Finished {
        InvoiceAdjustment adjustment;
        PosInvoice invoice;
    };
    // Finishes the recorded adjustments of one invoice; the last one, when there were any.
    QCoro::Task<std::optional<Finished>> finishPendingFor(QString invoiceUuid);
    QCoro::Task<PosInvoice> current(PosInvoice given);
    // Records (when `fresh`) and completes the adjustment; returns the invoice as saved.
    QCoro::Task<PosInvoice> complete(InvoiceAdjustment adjustment, bool fresh);
    QCoro::Task<InvoiceAdjustmentOutcome> apply(InvoiceAdjustment adjustment);

    std::shared_ptr<OfflineStore> _store;
    ActiveEmployeeSource _activeEmployee;
    UuidGenerator _newId;
    std::shared_ptr<const Clock> _clock;
    InvoiceAdjustmentRepository _adjustments;
    PosInvoiceLocalRepository _invoices;
    LocalStockRepository _stock;
    OfflineQueue _queue;
    bool _inProgress = false;
};

extern const Provider<InvoiceAdjustmentService> invoiceAdjustmentServiceProvider;

// Finishes the adjustments a stopped process left, through the process's store.
QCoro::Task<InvoiceAdjustmentRecovery> recoverInvoiceAdjustments(ProviderContainer& container);
// The start-up step: runs the recovery to its end and logs a failure instead of stopping start-up
// (what is left is tried again at the next start, or by the next adjustment of that invoice).
void recoverInvoiceAdjustmentsAtStartup(ProviderContainer& container);

} // namespace tpos
