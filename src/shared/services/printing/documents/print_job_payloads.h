#pragma once

#include "core/money/fils_money.h"
#include "core/utils/json.h"
#include "shared/services/printing/documents/printable_invoice.h"
#include "shared/services/printing/documents/receipt_settings.h"
#include "shared/services/printing/printers/pos_printer.h"

#include <QString>
#include <optional>

namespace tpos {

// The frozen documents inside print jobs: every text and amount the renderer puts on paper, built
// once when the job is made, so a job prints the same after the invoice, the store or the printer
// changed. Money inside a payload is dinar text with three decimals, never a number of fils.
class PrintJobPayloads {
public:
    // Whole payloads, one per kind of job, keys in their stored order.
    static Json receiptJob(const PrintableInvoice& invoice, const ReceiptContext& context,
                           const Json& settings, const std::optional<PosPrinter>& printer);
    static Json reprintJob(const PrintableInvoice& invoice, const ReceiptContext& context,
                           const Json& settings, const std::optional<PosPrinter>& printer);
    static Json openOrderJob(const PrintableInvoice& invoice, const ReceiptContext& context,
                             const Json& settings, const std::optional<PosPrinter>& printer);
    static Json kitchenTicketJob(const PosPrinter& printer, const Json& settings, const Json& ticket);
    static Json shiftReportJob(const Json& shiftReport, const Json& settings, const PosPrinter& printer);
    static Json testJob(const PosPrinter& printer, const Json& settings);

    // The receipt map of a sale ("thermal_raster_v1").
    static Json receipt(const PrintableInvoice& invoice, const ReceiptContext& context);
    // The customer copy of an order not yet paid: no payment details, "provisional" true.
    static Json provisionalReceipt(const PrintableInvoice& invoice, const ReceiptContext& context);
    // The lines for one kitchen printer, in the order given.
    static Json kitchenTicket(const PrintableInvoice& invoice, const Json& lines, bool addition);
    // The store's name and the currency, then every key of the shift details page's report, with the
    // payment methods named in the document language ("ar", "en", "both") as receipts name them: the
    // paper follows its printer, never the screen it was printed from.
    static Json shiftReport(const Json& report, const Json& store, const QString& language);
    static QString testMessage();

    static QString moneyText(Fils fils);
    // The label of a payment method in a document language ("ar", "en", "both").
    static QString paymentLabel(const QString& method, const QString& language);
    // What a payment line with its own label (none when null) is called in a document language: the
    // label where it reads in that language or names a store's own method, else the method's name.
    static Json paymentLineLabel(const QString& method, const Json& ownLabel, const QString& language);
    // Receipts are written in the store-level language, whatever a printer overrides.
    static QString documentLanguage(const ReceiptContext& context);
};

} // namespace tpos
