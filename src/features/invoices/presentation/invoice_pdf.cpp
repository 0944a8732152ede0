#include "features/invoices/presentation/invoice_pdf.h"

#include "features/register/application/pos_bootstrap_controller.h"
#include "shared/services/printing/documents/printable_invoice.h"
#include "shared/services/printing/printers/printer_service.h"
#include "shared/services/printing/rendering/receipt_pdf_preview_service.h"
#include "shared/ui/widgets/pdf_preview_dialog.h"

namespace tpos {

PosPrinter InvoicePdf::builtInPrinter() {
    Json settings = Json::object();
    settings["paper_width_mm"] = 80;
    settings["language"] = "ar";
    return PosPrinter(QStringLiteral("default"), QStringLiteral("Default"), QStringLiteral("network"),
                      std::nullopt, settings, true);
}

PosPrinter InvoicePdf::choosePrinter(const std::vector<PosPrinter>& available) {
    // The printer a reprint of the invoice would go to.
    return PrinterService::defaultPrinter(available, QStringLiteral("customer")).value_or(builtInPrinter());
}

QString InvoicePdf::numberOf(const PosInvoice& invoice) {
    return invoice.invoiceNumber.value_or(invoice.localOfflineUuid);
}

QString InvoicePdf::fileNameOf(const PosInvoice& invoice) {
    return PdfPreviewDialog::cleanFileName(QStringLiteral("invoice-") + numberOf(invoice) +
                                           QStringLiteral(".pdf"));
}

QCoro::Task<std::optional<QByteArray>> InvoicePdf::build(Services services, PosInvoice invoice) {
    const std::optional<PosBootstrap> context = services.context->current();
    if (!context) co_return std::nullopt;
    auto listing = services.printers->availablePrinters(context->printers);
    const std::vector<PosPrinter> available = co_await std::move(listing);
    ReceiptPdfPreviewService::ReceiptPreview preview;
    preview.invoice = PrintableInvoice(invoice.toJson(), invoice.displayOrderNumber());
    preview.printer = choosePrinter(available);
    // The register's name, else its code.
    preview.registerName = context->posRegister.name ? context->posRegister.name : context->posRegister.code;
    preview.store = context->store;
    preview.user = context->user;
    preview.copy = true;
    const ReceiptPdfPreviewService renderer;
    auto drawing = renderer.buildPdf(std::move(preview));
    co_return co_await std::move(drawing);
}

} // namespace tpos
