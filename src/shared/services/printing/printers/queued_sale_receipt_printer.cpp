#include "shared/services/printing/printers/queued_sale_receipt_printer.h"

#include "shared/services/printing/printers/printer_service.h"
#include "shared/services/printing/runs/print_failure.h"
#include "shared/services/printing/runs/print_run.h"

#include <stdexcept>

namespace tpos {

namespace {

// Cut off by a stop of the terminal: left printing by a run that is no longer under way, or failed
// as such by the start since (before anyone was told).
bool cutOffByAStop(const LocalPrintJob& job) {
    if (job.status == LocalPrintJobStatus::printing)
        return PrintRun::paperStateOf(job) == PaperState::mayHavePrinted;
    if (job.status != LocalPrintJobStatus::failed || !job.uncertainResult) return false;
    const std::optional<PrintFailure> failure = PrintFailure::ofJob(job);
    return failure && failure->code == QLatin1String(PrintFailure::cutOff);
}

SalePaper salePaperOf(const std::optional<LocalPrintJob>& receipt,
                      const std::vector<LocalPrintJob>& kitchen) {
    SalePaper paper;
    if (receipt) {
        paper.receipt = PrintRun::paperStateOf(*receipt);
        paper.receiptCutOff = cutOffByAStop(*receipt);
    }
    for (const LocalPrintJob& ticket : kitchen) {
        if (cutOffByAStop(ticket))
            paper.kitchenCutOff = true;
        else
            paper.kitchen.push_back(PrintRun::paperStateOf(ticket));
    }
    return paper;
}

} // namespace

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
    SalePaper paper = salePaperOf(jobs.receipt, jobs.kitchen);
    paper.kitchenFailure = jobs.kitchenFailure;
    co_return paper;
}

QCoro::Task<SalePaper> QueuedSaleReceiptPrinter::paperOf(QString invoiceUuid) {
    const StoredSaleJobs jobs = co_await _printers->saleJobs(std::move(invoiceUuid));
    co_return salePaperOf(jobs.receipt, jobs.kitchen);
}

void QueuedSaleReceiptPrinter::printPendingInBackground() {
    _printers->printPendingJobsInBackground();
}

} // namespace tpos
