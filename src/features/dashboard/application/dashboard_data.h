#pragma once

#include "core/money/fils_money.h"
#include "core/offline/offline_queue_entry.h"
#include "core/utils/async_value.h"
#include "core/utils/provider_container.h"
#include "core/utils/state_notifier.h"
#include "features/invoices/models/pos_invoice.h"

#include <QStringList>
#include <memory>
#include <qcorotask.h>
#include <vector>

namespace tpos {

class OfflineQueue;
class PosInvoiceController;
class PosInvoiceLocalRepository;
class ShiftStatusController;
class SyncService;

// What the dashboard counts: the invoices of the current shift stored on this terminal and every
// entry of the outbound queue. Never the server's figures.
struct DashboardData {
    std::vector<PosInvoice> invoices;
    std::vector<OfflineQueueEntry> queue;
};

// The dashboard's four figures and its pending-operations number. A money figure whose sum leaves
// the range of fils has none (the page shows the dash of FilsArithmetic::shownKwd).
struct DashboardFigures {
    std::optional<Fils> shiftSalesFils = 0;
    int invoiceCount = 0;
    std::optional<Fils> cashFils = 0;
    std::optional<Fils> knetAndCardFils = 0;
    int pendingOperations = 0;

    bool operator==(const DashboardFigures&) const = default;

    // Cash is the share paid as "cash"; "KNET / Card" the share paid as "knet" plus the share paid as
    // "card" or "other", each rounded on its own. Codes are compared as stored, trimmed and in lower
    // case: any other code (a store's own method, the "knet_manual" of older sales) counts in the
    // shift's sales and in no payment figure.
    static DashboardFigures of(const DashboardData& data);
    // The part of the net amount (PosInvoice::netSaleFils) paid by the given method codes (lower case), in
    // proportion to the payment lines, rounded to the nearest fils with halves away from zero; none
    // when the payments' sum or the share leaves the range.
    static std::optional<Fils> netPaymentFils(const PosInvoice& invoice, const QStringList& methods);
};

using DashboardDataState = AsyncValue<DashboardData>;

// The dashboard's data, computed when first read and kept for the process; computed again when a
// sale, void, refund or payment change publishes an invoice, when the shift changes, after every
// synchronisation run, and when the page asks (pull-down, retry). One computation at a time: asking
// again while one runs starts a new one whose result wins.
class DashboardDataController : public StateNotifier<DashboardDataState> {
public:
    struct Sources {
        std::shared_ptr<PosInvoiceLocalRepository> invoices;
        std::shared_ptr<OfflineQueue> queue;
        std::shared_ptr<ShiftStatusController> shift;
        std::shared_ptr<PosInvoiceController> invoiceEvents; // optional
    };

    explicit DashboardDataController(Sources sources);

    // Starts a computation nobody awaits; the state shows loading only when there was no value yet.
    void invalidate();
    // Computes again after every synchronisation run: the pending operations follow the queue
    // (the provider does this).
    static void followSync(const std::shared_ptr<DashboardDataController>& data, SyncService& sync);
    QCoro::Task<> compute();

private:
    Sources _s;
    std::uint64_t _generation = 0;
};

extern const Provider<DashboardDataController> dashboardDataProvider;

} // namespace tpos
