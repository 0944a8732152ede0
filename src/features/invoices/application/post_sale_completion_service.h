#pragma once

#include "core/offline/offline_store.h"
#include "core/utils/clock.h"
#include "core/utils/json.h"
#include "core/utils/provider_container.h"
#include "core/utils/uuid.h"
#include "features/cart/models/cart.h"
#include "features/invoices/application/sale_receipt_printer.h"
#include "features/invoices/models/pos_invoice.h"

#include <qcorotask.h>

#include <QString>
#include <QStringList>
#include <exception>
#include <memory>
#include <optional>

namespace tpos {

// What happened after a committed sale: diagnostic codes of anything that went wrong with its
// paper, and where its paper stands when it was queued. The sale itself is saved whatever it lists.
struct PostSaleCompletionResult {
    QStringList issues;
    std::optional<SalePaper> paper; // none when it could not be queued (the issues say why)
    bool hasIssues() const { return !issues.isEmpty(); }
};

// Queues the customer receipt of a committed sale (and its kitchen tickets when the receipt
// settings ask for them) and starts a print run in the background. A printing problem never undoes
// or fails the sale: it is reported as an issue and kept as a conflict for follow-up.
class PostSaleCompletionService {
public:
    static inline const QString enqueueFailedCode = QStringLiteral("print_job_enqueue_failed");
    // The diagnostic code of a failure: an AppException's code, trimmed, else enqueueFailedCode.
    static QString issueOf(const std::exception_ptr& failure);

    PostSaleCompletionService(std::shared_ptr<SaleReceiptPrinter> printers,
                              std::shared_ptr<OfflineStore> store,
                              std::shared_ptr<const Clock> clock = std::make_shared<SystemClock>(),
                              UuidGenerator newId = uuidV4);

    // `printers`: the register context's printer records. Fails only when the conflict record
    // cannot be read or written.
    // `kitchen`: what the kitchen is owed of the sale.
    // `startPrinting` false leaves the queued jobs to the print queue's worker (start-up queues the
    // receipts of the sales it finished before the screens that tell a failed print exist).
    QCoro::Task<PostSaleCompletionResult> complete(Json printers, PosInvoice invoice,
                                                   OwedKitchenLines kitchen = OwedKitchenLines::allOwed(),
                                                   bool startPrinting = true);

    // Where the paper of a sale stands now (SaleReceiptPrinter::paperOf).
    QCoro::Task<SalePaper> paperOf(QString invoiceUuid);

    // What the kitchen is owed of a paid cart: all of it when the kitchen never had the order, else
    // the lines it has not been told about (nothing owed when there are none).
    static OwedKitchenLines owedToTheKitchen(const Cart& paidCart);

private:
    QCoro::Task<> recordConflict(QString invoiceUuid, QString code);

    std::shared_ptr<SaleReceiptPrinter> _printers;
    std::shared_ptr<OfflineStore> _store;
    std::shared_ptr<const Clock> _clock;
    UuidGenerator _newId;
};

extern const Provider<PostSaleCompletionService> postSaleCompletionServiceProvider;

} // namespace tpos
