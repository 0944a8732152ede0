#pragma once

#include "features/invoices/application/sale_receipt_printer.h"

#include <memory>

namespace tpos {

class PrinterService;

// The receipts of committed sales go through the printer service's queue.
class QueuedSaleReceiptPrinter final : public SaleReceiptPrinter {
public:
    explicit QueuedSaleReceiptPrinter(std::shared_ptr<PrinterService> printers);
    // The paper's states are read from the jobs as stored (PrintRun::paperStateOf).
    QCoro::Task<SalePaper> enqueueReceipt(Json printers, PosInvoice invoice,
                                          OwedKitchenLines kitchen = OwedKitchenLines::allOwed()) override;
    QCoro::Task<SalePaper> paperOf(QString invoiceUuid) override;
    void printPendingInBackground() override;

private:
    std::shared_ptr<PrinterService> _printers;
};

} // namespace tpos
