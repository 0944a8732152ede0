#pragma once

#include "core/utils/json.h"
#include "core/utils/provider_container.h"
#include "features/invoices/models/pos_invoice.h"

#include <qcorotask.h>

#include <QString>
#include <vector>

namespace tpos {

// Where print and hold sends an open restaurant order. The program's printer (the print queue of
// the shared services) defines `restaurantOrderPrinterProvider`. `printers` are the register
// context's printer records; `order` is the order as printed, not a sale.
class RestaurantOrderPrinter {
public:
    virtual ~RestaurantOrderPrinter() = default;
    // Queues kitchen tickets for `lines` (CartItem::toJson maps; negative quantities are removals)
    // and returns how many were queued: none when no kitchen printer takes them. The same
    // `dispatchId` asked again queues nothing new.
    virtual QCoro::Task<int> enqueueKitchenTickets(Json printers, PosInvoice order, Json lines,
                                                   QString dispatchId, bool addition) = 0;
    // Queues the customer's copy of the open order (no payment details) on the customer printer;
    // false when there is none, and the copy waits in the queue without a printer.
    virtual QCoro::Task<bool> enqueueOpenOrderReceipt(Json printers, PosInvoice order) = 0;
    // Starts printing what waits in the queue, without waiting for it.
    virtual void printPendingInBackground() = 0;

    // A kitchen ticket of the order that its printer stopped taking part-way: the kitchen may have
    // a part of it, or all of it.
    struct TicketInDoubt {
        QString id;
        QString printer; // the kitchen printer's name
    };
    // The kitchen tickets of `order` (the cart session) that may have printed only in part, oldest
    // first. They are never sent again by themselves.
    virtual QCoro::Task<std::vector<TicketInDoubt>> ticketsInDoubt(QString order) = 0;
    // Sends these tickets again once the cashier has checked with the kitchen: each goes back to
    // the queue as the same ticket (never a second one), once; a ticket that printed or is on its
    // way meanwhile is left as it is. How many went back; the caller starts printing.
    virtual QCoro::Task<int> sendAgain(std::vector<QString> ticketIds) = 0;
};

extern const Provider<RestaurantOrderPrinter> restaurantOrderPrinterProvider;

} // namespace tpos
