#include "shared/services/printing/printers/queued_sale_receipt_printer.h"

#include "shared/services/printing/printers/printer_service.h"
#include "shared/services/printing/runs/print_run.h"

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

QCoro::Task<SalePaper> QueuedSaleReceiptPrinter::enqueueReceipt(Json printers, PosInvoice invoice,
                                                                OwedKitchenLines kitchen) {
    // The printer service names the jobs after the invoice and stores each once.
    auto enqueue = _printers->enqueueSale(std::move(printers),
                                          PrintableInvoice(invoice.toJson(), invoice.displayOrderNumber()),
                                          std::move(kitchen));
    const SalePrintJobs jobs = co_await std::move(enqueue);
    // Left printing by a run that is no longer under way: the terminal stopped while it printed.
    const auto cutOff = [](const LocalPrintJob& job) {
        return job.status == LocalPrintJobStatus::printing &&
               PrintRun::paperStateOf(job) == PaperState::mayHavePrinted;
    };
    SalePaper paper;
    paper.receipt = PrintRun::paperStateOf(jobs.receipt);
    paper.receiptCutOff = cutOff(jobs.receipt);
    for (const LocalPrintJob& ticket : jobs.kitchen)
        if (!cutOff(ticket)) paper.kitchen.push_back(PrintRun::paperStateOf(ticket));
    paper.kitchenFailure = jobs.kitchenFailure;
    co_return paper;
}

void QueuedSaleReceiptPrinter::printPendingInBackground() {
    _printers->printPendingJobsInBackground();
}

} // namespace tpos
