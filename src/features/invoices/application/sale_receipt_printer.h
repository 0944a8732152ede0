#pragma once

#include "core/utils/json.h"
#include "core/utils/provider_container.h"
#include "features/invoices/models/pos_invoice.h"

#include <qcorotask.h>

#include <optional>

namespace tpos {

// Where a sale's receipt stands once the sale asked for it.
enum class QueuedReceipt {
    waiting,     // queued now, or queued by an earlier run and still waiting to print
    sentEarlier, // an earlier run's job went further: it was being printed when the terminal
                 // stopped, or it printed, failed or was cancelled since
};

// Where the receipts of committed sales go. The program's printer (the print queue of the shared
// services) defines `saleReceiptPrinterProvider`.
class SaleReceiptPrinter {
public:
    virtual ~SaleReceiptPrinter() = default;
    // Queues the customer receipt of a sale, and its kitchen tickets when the receipt settings ask
    // for them, for `printers` (the register context's printer records). A sale asking again queues
    // nothing new, and is told where the receipt it asked for before stands. Fails when nothing
    // could be queued.
    // `unsentKitchenLines`: for an order the kitchen has had before, the lines it has not had yet
    // (CartItem::toJson maps, possibly none); without it the kitchen gets the whole sale.
    virtual QCoro::Task<QueuedReceipt>
    enqueueReceipt(Json printers, PosInvoice invoice,
                   std::optional<Json> unsentKitchenLines = std::nullopt) = 0;
    // Starts printing what waits in the queue, without waiting for it.
    virtual void printPendingInBackground() = 0;
};

extern const Provider<SaleReceiptPrinter> saleReceiptPrinterProvider;

} // namespace tpos
