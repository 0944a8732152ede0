#include "features/shift/presentation/shift_report_output.h"

#include "core/errors/app_exception.h"
#include "shared/services/printing/printers/printer_service.h"
#include "shared/services/printing/rendering/receipt_pdf_preview_service.h"

namespace tpos {

ShiftReportOutput::ShiftReportOutput(std::shared_ptr<PrinterService> printers, ContextReader context)
    : _printers(std::move(printers)), _context(std::move(context)) {}

QCoro::Task<std::optional<LocalPrintJob>> ShiftReportOutput::print(Json payload, QString shiftId) {
    const std::optional<PosBootstrap> context = _context ? _context() : std::nullopt;
    const Json printers = context ? context->printers : Json::array();
    std::shared_ptr<PrinterService> service = _printers;
    auto enqueue = service->enqueueShiftReport(printers, std::move(payload), shiftId);
    const LocalPrintJob stored = co_await std::move(enqueue);
    // One whole run, after any run in progress: automatic jobs already waiting print first; receipts
    // that wait to be printed by hand stay waiting.
    auto run = service->printPendingJobs({stored.id});
    co_await std::move(run);
    auto read = service->job(stored.id);
    const LocalPrintJob job = (co_await std::move(read)).value_or(stored);
    if (job.status == LocalPrintJobStatus::completed) co_return std::nullopt;
    co_return job;
}

QCoro::Task<QByteArray> ShiftReportOutput::previewPdf(Json payload, QString notReady) {
    const std::optional<PosBootstrap> context = _context ? _context() : std::nullopt;
    if (!context) throw AppException(notReady);
    std::shared_ptr<PrinterService> service = _printers;
    auto available = service->availablePrinters(context->printers);
    const std::vector<PosPrinter> printers = co_await std::move(available);
    const PosPrinter printer =
        PrinterService::defaultPrinter(printers, QStringLiteral("customer")).value_or(previewPrinter());
    const ReceiptPdfPreviewService previews;
    auto build = previews.buildShiftReportPdf(printer, std::move(payload), context->store);
    co_return co_await std::move(build);
}

PosPrinter ShiftReportOutput::previewPrinter() {
    Json settings = Json::object();
    settings["paper_size"] = "80mm";
    settings["paper_width_mm"] = 80;
    settings["language"] = "ar";
    return PosPrinter(QStringLiteral("shift-preview"), QStringLiteral("80mm"), QStringLiteral("preview"),
                      std::nullopt, settings, true);
}

QString ShiftReportOutput::fileName(const QString& shiftId) {
    return QStringLiteral("shift-") + shiftId + QStringLiteral("-closing-report.pdf");
}

} // namespace tpos
