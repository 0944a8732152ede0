#pragma once

#include "core/utils/json.h"
#include "core/utils/provider_container.h"
#include "features/invoices/models/owed_kitchen_lines.h"
#include "features/invoices/models/paper_state.h"
#include "features/invoices/models/pos_invoice.h"

#include <qcorotask.h>

#include <exception>
#include <optional>
#include <vector>

namespace tpos {

// Where the paper of a sale stands, read from its jobs as they are stored: the receipt, and each
// kitchen ticket (none when the kitchen gets nothing).
struct SalePaper {
    // None only where no receipt of the sale is stored (what `paperOf` finds).
    std::optional<PaperState> receipt;
    // Paper a stop of the terminal cut off (left printing, or failed so since: it may have printed)
    // is told by the start on a line of its own, with the way to the print queue (the jobs a stop
    // cut off), so what tells the sale leaves it out: the receipt is marked, such kitchen tickets are
    // not listed but marked as a whole.
    std::vector<PaperState> kitchen;
    bool receiptCutOff = false;
    bool kitchenCutOff = false;
    // The receipt was queued, its kitchen tickets could not be: why.
    std::exception_ptr kitchenFailure;
};

// Where the receipts of committed sales go. The program's printer (the print queue of the shared
// services) defines `saleReceiptPrinterProvider`.
class SaleReceiptPrinter {
public:
    virtual ~SaleReceiptPrinter() = default;
    // Queues the customer receipt of a sale, and its kitchen tickets when the receipt settings ask
    // for them, for `printers` (the register context's printer records). A sale asking again queues
    // nothing new, and is told where the paper it asked for before stands. Fails when the receipt
    // could not be queued; tickets that could not be are told apart (`kitchenFailure`).
    // `kitchen`: what the kitchen is owed of the sale.
    virtual QCoro::Task<SalePaper> enqueueReceipt(Json printers, PosInvoice invoice,
                                                  OwedKitchenLines kitchen = OwedKitchenLines::allOwed()) = 0;
    // Where the paper of a sale stands now, read from whatever jobs are stored for it (on whatever
    // printer each was queued for).
    virtual QCoro::Task<SalePaper> paperOf(QString invoiceUuid) = 0;
    // Starts printing what waits in the queue, without waiting for it.
    virtual void printPendingInBackground() = 0;
};

extern const Provider<SaleReceiptPrinter> saleReceiptPrinterProvider;

} // namespace tpos
