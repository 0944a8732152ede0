#include "shared/services/printing/printers/pos_receipt_actions.h"

#include "core/utils/json_read.h"
#include "features/invoices/data/pos_invoice_local_repository.h"
#include "shared/services/printing/printers/printer_service.h"

#include <algorithm>

namespace tpos {

PosReceiptActions::PosReceiptActions(std::shared_ptr<PrinterService> printers,
                                     std::shared_ptr<PosInvoiceLocalRepository> invoices)
    : _printers(std::move(printers)), _invoices(std::move(invoices)) {}

QCoro::Task<PosReceiptActions::LastInvoiceReprint> PosReceiptActions::printLastInvoice(Json printers) {
    const std::vector<PosInvoice> invoices = co_await _invoices->all();
    const auto newest =
        std::max_element(invoices.begin(), invoices.end(),
                         [](const PosInvoice& a, const PosInvoice& b) { return a.createdAt < b.createdAt; });
    if (newest == invoices.end()) co_return LastInvoiceReprint{};
    const LocalPrintJob queued = co_await _printers->enqueueReprint(
        std::move(printers), PrintableInvoice(newest->toJson(), newest->displayOrderNumber()));
    co_await _printers->printPendingJobs({queued.id});
    LastInvoiceReprint reprint;
    reprint.job = co_await _printers->job(queued.id);
    reprint.outcome = reprint.job && reprint.job->status == LocalPrintJobStatus::completed
                          ? LastInvoicePrint::printed
                          : LastInvoicePrint::notPrinted;
    co_return reprint;
}

QString PosReceiptActions::normalizedLanguage(const std::optional<QString>& value) {
    const QString text = value.value_or(QString()).trimmed().toLower();
    return text == QLatin1String("en") || text == QLatin1String("english") ? QStringLiteral("en")
                                                                           : QStringLiteral("ar");
}

QCoro::Task<bool> PosReceiptActions::hasCustomerPrinter(Json printers) {
    const std::vector<PosPrinter> available = co_await _printers->availablePrinters(std::move(printers));
    co_return PrinterService::defaultPrinter(available).has_value();
}

QCoro::Task<QString> PosReceiptActions::invoiceLanguage(Json printers, Json store) {
    const std::vector<PosPrinter> available = co_await _printers->availablePrinters(std::move(printers));
    const std::optional<PosPrinter> printer = PrinterService::defaultPrinter(available);
    if (!printer) co_return normalizedLanguage(std::nullopt);
    co_return normalizedLanguage(
        PrinterService::receiptLanguage(*printer, ReceiptSettings::ofStore(store).settings));
}

QCoro::Task<std::optional<QString>> PosReceiptActions::setInvoiceLanguage(Json printers, QString language) {
    const std::vector<PosPrinter> available = co_await _printers->availablePrinters(std::move(printers));
    const std::optional<PosPrinter> printer = PrinterService::defaultPrinter(available);
    if (!printer) co_return std::nullopt;
    const QString code = normalizedLanguage(language);
    co_await _printers->overrideReceiptLanguage(*printer, code);
    co_return code;
}

const Provider<PosReceiptActions> posReceiptActionsProvider{
    "posReceiptActions", [](ProviderContainer& container) {
        return std::make_shared<PosReceiptActions>(container.read(printerServiceProvider),
                                                   container.read(posInvoiceLocalRepositoryProvider));
    }};

} // namespace tpos
