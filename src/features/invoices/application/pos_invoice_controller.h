#pragma once

#include "core/utils/async_value.h"
#include "core/utils/clock.h"
#include "core/utils/provider_container.h"
#include "core/utils/state_notifier.h"
#include "core/utils/uuid.h"
#include "features/cart/models/cart.h"
#include "features/inventory/data/local_stock_repository.h"
#include "features/invoices/application/invoice_adjustment_service.h"
#include "features/invoices/application/local_sale_completion.h"
#include "features/invoices/data/pos_queue_number_service.h"
#include "features/invoices/data/sale_commit_repository.h"
#include "features/invoices/models/offline_sale_request.h"
#include "features/invoices/models/pos_invoice.h"
#include "features/staff/models/employee.h"

#include <qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace tpos {

using PosInvoiceState = AsyncValue<std::optional<PosInvoice>>;

// The invoices' state holder: turns a paid cart into an invoice on this device and publishes the
// invoice it last created or changed.
class PosInvoiceController : public StateNotifier<PosInvoiceState> {
public:
    struct Services {
        std::shared_ptr<SaleCommitRepository> commits;
        std::shared_ptr<LocalSaleCompletion> completion;
        std::shared_ptr<LocalStockRepository> stock;
        std::shared_ptr<PosQueueNumberService> queueNumbers;
        std::function<std::optional<Employee>()> activeEmployee;
        std::shared_ptr<const Clock> clock = std::make_shared<SystemClock>();
        UuidGenerator newId = uuidV4;
        std::shared_ptr<InvoiceAdjustmentService> adjustments;
    };

    explicit PosInvoiceController(Services services);

    // Commits the paid cart as an invoice, crash-safe: the commit record with the whole invoice is
    // written first under the cart session, so paying the same cart again completes that invoice
    // instead of making a second one. Returns once the sale is on disk. Refusals are AppExceptions
    // with a code (see the cpp); none of them writes anything of the sale or changes the state.
    QCoro::Task<PosInvoice> createOffline(Cart cart, OfflineSaleRequest request);

    // Every check `createOffline` makes before it writes, made now without writing anything, so a
    // card is never charged for a sale the commit would refuse (the same refusals, plus those of
    // the queue number the sale would take). True when the cart's session already has a commit
    // that `createOffline` resumes as recorded: its payment was taken before and is not checked.
    QCoro::Task<bool> checkSale(Cart cart, OfflineSaleRequest request);

    // Retires the commit of the cart's session once its receipt is queued and the cart cleared;
    // anything else (another invoice, no session, no commit) is ignored.
    QCoro::Task<> acknowledgeCompletedSale(Cart cart, PosInvoice invoice);

    // Changes of a committed invoice, one at a time and crash-safe (InvoiceAdjustmentService);
    // each publishes the invoice when it changed something.
    QCoro::Task<PosInvoice> voidInvoice(PosInvoice invoice, QString reason);
    QCoro::Task<PosInvoice> refundInvoice(Fils amountFils, PosInvoice invoice, QString reason,
                                          bool restock = false);
    QCoro::Task<PosInvoice> updatePaymentMethod(PosInvoice invoice, QString method);
    // A void, refund or payment change is running; another one now fails at once.
    bool financialOperationInProgress() const;

private:
    QCoro::Task<PosInvoice> publishAdjustment(QCoro::Task<InvoiceAdjustmentOutcome> adjustment);
    InvoiceAdjustmentService& adjustments() const;

    QCoro::Task<PosInvoice> completeAndPublish(LocalSaleCommit commit);

    Services _services;
};

extern const Provider<PosInvoiceController> posInvoiceControllerProvider;

} // namespace tpos
