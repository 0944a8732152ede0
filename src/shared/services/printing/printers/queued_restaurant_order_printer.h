#pragma once

#include "features/pos_restaurant/application/restaurant_order_printer.h"

#include <memory>

namespace tpos {

class PrinterService;

// Open restaurant orders go through the printer service's queue.
class QueuedRestaurantOrderPrinter final : public RestaurantOrderPrinter {
public:
    explicit QueuedRestaurantOrderPrinter(std::shared_ptr<PrinterService> printers);

    QCoro::Task<int> enqueueKitchenTickets(Json printers, PosInvoice order, Json lines, QString dispatchId,
                                           bool addition) override;
    QCoro::Task<bool> enqueueOpenOrderReceipt(Json printers, PosInvoice order) override;
    void printPendingInBackground() override;

private:
    std::shared_ptr<PrinterService> _printers;
};

} // namespace tpos
