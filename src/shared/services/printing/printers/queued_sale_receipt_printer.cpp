#include "shared/services/printing/printers/queued_sale_receipt_printer.h"

#include "shared/services/printing/printers/printer_service.h"

#include <stdexcept>

namespace tpos {

const Provider<SaleReceiptPrinter> saleReceiptPrinterProvider{
    "saleReceiptPrinter", [](ProviderContainer& container) -> std::shared_ptr<SaleReceiptPrinter> {
        return std::make_shared<QueuedSaleReceiptPrinter>(container.read(printerServiceProvider));
    }};

QueuedSaleReceiptPrinter::QueuedSaleReceiptPrinter(std::shared_ptr<PrinterService> printers)
    : _printers(std::move(printers)) {
    if (!_printers) throw std::invalid_argument("QueuedSaleReceiptPrinter needs a printer service");
}

QCoro::Task<QueuedReceipt> QueuedSaleReceiptPrinter::enqueueReceipt(Json printers, PosInvoice invoice,
                                                                    std::optional<Json> unsentKitchenLines) {
    std::optional<KitchenRemainder> kitchen;
    if (unsentKitchenLines) kitchen = KitchenRemainder{*unsentKitchenLines};
    // The printer service names the job after the invoice and stores it once.
    auto enqueue = _printers->enqueueReceipt(std::move(printers), invoice, std::move(kitchen));
    const LocalPrintJob receipt = co_await std::move(enqueue);
    co_return receipt.status == LocalPrintJobStatus::pending ? QueuedReceipt::waiting
                                                             : QueuedReceipt::sentEarlier;
}

void QueuedSaleReceiptPrinter::printPendingInBackground() {
    _printers->printPendingJobsInBackground();
}

} // namespace tpos
