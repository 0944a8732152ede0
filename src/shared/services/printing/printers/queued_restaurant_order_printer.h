#pragma once

#include "features/pos_restaurant/application/restaurant_order_printer.h"

#include <memory>

namespace tpos {

class PrinterService;
class PrintRun;

// Open restaurant orders go through the printer service's queue; their tickets in doubt are read
// from, and sent again through, the print run (without one there are none).
class QueuedRestaurantOrderPrinter final : public RestaurantOrderPrinter {
public:
    explicit QueuedRestaurantOrderPrinter(std::shared_ptr<PrinterService> printers,
                                          std::shared_ptr<PrintRun> run = nullptr);

    QCoro::Task<int> enqueueKitchenTickets(Json printers, PosInvoice order, Json lines, QString dispatchId,
                                           bool addition) override;
    QCoro::Task<bool> enqueueOpenOrderReceipt(Json printers, PosInvoice order) override;
    void printPendingInBackground() override;
    QCoro::Task<std::vector<TicketInDoubt>> ticketsInDoubt(QString order) override;
    QCoro::Task<int> sendAgain(std::vector<QString> ticketIds) override;

private:
    std::shared_ptr<PrinterService> _printers;
    std::shared_ptr<PrintRun> _run;
};

} // namespace tpos
