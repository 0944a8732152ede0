#include "shared/services/printing/documents/print_job_payloads.h"

#include "core/localization/translation_table.h"
#include "core/localization/ui_language.h"
#include "core/money/fils_arithmetic.h"
#include "core/utils/json_read.h"
#include "features/invoices/models/pos_invoice.h"
#include "features/payments/models/payment_method_codes.h"
#include "features/register/models/pos_mode.h"
#include "shared/services/printing/documents/receipt_values.h"

namespace tpos {

namespace {

const Json& fieldOf(const Json& object, const char* key) {
    return ReceiptValues::member(object, key);
}

Json printerJson(const std::optional<PosPrinter>& printer) {
    return printer ? printer->toJson() : Json();
}

Json itemMap(const Json& line) {
    // A stored line too large to total prints the dash the screens show for it.
    const std::optional<Fils> unitFils =
        FilsArithmetic::checkedAdd(JsonRead::integerOr(line, {"unit_price_fils"}, 0),
                                   JsonRead::integerOr(line, {"modifier_unit_fils"}, 0));
    const std::int64_t quantity = JsonRead::integerOr(line, {"quantity"}, 0);
    const Json name = fieldOf(line, "name");
    Json item = Json::object();
    item["name"] = name;
    item["name_ar"] = fieldOf(line, "name_ar").is_null() ? name : fieldOf(line, "name_ar");
    item["name_en"] = fieldOf(line, "name_en").is_null() ? name : fieldOf(line, "name_en");
    item["quantity"] = quantity;
    item["unit_price"] = FilsArithmetic::shownKwdValue(unitFils);
    item["total"] = FilsArithmetic::shownKwdValue(FilsArithmetic::checkedMultiply(unitFils, quantity));
    item["sku"] = fieldOf(line, "sku");
    item["barcode"] = fieldOf(line, "barcode");
    item["note"] = fieldOf(line, "note");
    item["modifiers"] = JsonRead::listOr(line, {"modifiers"});
    return item;
}

Json paymentMap(const Json& payment, const QString& language) {
    const QString method = JsonRead::textOr(payment, {"method"}, PaymentMethodCode::cash);
    const Json ownLabel = ReceiptSettings::firstText({fieldOf(payment, "label")});
    Json map = Json::object();
    map["method"] = method;
    map["label"] = PrintJobPayloads::paymentLineLabel(method, ownLabel, language);
    map["amount"] = PrintJobPayloads::moneyText(JsonRead::integerOr(payment, {"amount_fils"}, 0));
    const auto cashReceived = JsonRead::integer(payment, {"cash_received_fils"});
    map["cash_received"] = cashReceived ? Json(PrintJobPayloads::moneyText(*cashReceived)) : Json();
    map["change"] = PrintJobPayloads::moneyText(JsonRead::integerOr(payment, {"change_fils"}, 0));
    map["manual_payment_last4"] = fieldOf(payment, "manual_payment_last4");
    map["manual_payment_note"] = fieldOf(payment, "manual_payment_note");
    return map;
}

// The receipt's texts in the language the job prints in: the printer's own language (the header's
// invoice language) comes before the store's, so a receipt never reads half in each.
ReceiptContext printingContext(const ReceiptContext& context, const Json& settings) {
    ReceiptContext printing = context;
    const Json& language = fieldOf(settings, "language");
    if (!language.is_null()) printing.settings["language"] = language;
    return printing;
}

// The invoice-side part of every receipt payload: invoice, receipt, settings, printer.
Json receiptKindJob(const PrintableInvoice& invoice, Json receipt, const Json& settings,
                    const std::optional<PosPrinter>& printer) {
    Json payload = Json::object();
    payload["invoice"] = invoice.record();
    payload["receipt"] = std::move(receipt);
    payload["receipt_settings"] = settings;
    payload["printer"] = printerJson(printer);
    return payload;
}

} // namespace

Json PrintJobPayloads::receiptJob(const PrintableInvoice& invoice, const ReceiptContext& context,
                                  const Json& settings, const std::optional<PosPrinter>& printer) {
    Json payload =
        receiptKindJob(invoice, receipt(invoice, printingContext(context, settings)), settings, printer);
    payload["offline_ready"] = true;
    return payload;
}

Json PrintJobPayloads::reprintJob(const PrintableInvoice& invoice, const ReceiptContext& context,
                                  const Json& settings, const std::optional<PosPrinter>& printer) {
    Json payload =
        receiptKindJob(invoice, receipt(invoice, printingContext(context, settings)), settings, printer);
    payload["reprint"] = true;
    payload["offline_ready"] = true;
    return payload;
}

Json PrintJobPayloads::openOrderJob(const PrintableInvoice& invoice, const ReceiptContext& context,
                                    const Json& settings, const std::optional<PosPrinter>& printer) {
    Json payload = receiptKindJob(invoice, provisionalReceipt(invoice, printingContext(context, settings)),
                                  settings, printer);
    payload["open_order"] = true;
    payload["offline_ready"] = true;
    return payload;
}

Json PrintJobPayloads::kitchenTicketJob(const PosPrinter& printer, const Json& settings, const Json& ticket) {
    Json payload = Json::object();
    payload["printer"] = printer.toJson();
    payload["receipt_settings"] = settings;
    payload["ticket"] = ticket;
    payload["offline_ready"] = true;
    return payload;
}

Json PrintJobPayloads::shiftReportJob(const Json& shiftReport, const Json& settings,
                                      const PosPrinter& printer) {
    Json payload = Json::object();
    payload["shift_report"] = shiftReport;
    payload["receipt_settings"] = settings;
    payload["printer"] = printer.toJson();
    payload["offline_ready"] = true;
    return payload;
}

Json PrintJobPayloads::testJob(const PosPrinter& printer, const Json& settings) {
    Json payload = Json::object();
    payload["printer"] = printer.toJson();
    payload["receipt_settings"] = settings;
    payload["message"] = testMessage();
    return payload;
}

Json PrintJobPayloads::receipt(const PrintableInvoice& invoice, const ReceiptContext& context) {
    const Json& store = context.store;
    const QString language = documentLanguage(context);
    const Json orderNumber = invoice.displayOrderNumber() ? Json(*invoice.displayOrderNumber()) : Json();

    Json map = Json::object();
    map["template"] = "thermal_raster_v1";
    map["paper_size"] = fieldOf(context.settings, "paper_size");
    // The store's name in the receipt's language; the sale's own (in the screen's language when it
    // was rung up) only where the store has no name in that language.
    const Json arabicName =
        ReceiptSettings::firstText({fieldOf(store, "name_ar"), invoice.field("store_name"),
                                    fieldOf(store, "name_en"), fieldOf(store, "name")});
    const Json englishName =
        ReceiptSettings::firstText({fieldOf(store, "name_en"), invoice.field("store_name"),
                                    fieldOf(store, "name_ar"), fieldOf(store, "name")});
    if (language == QLatin1String("en")) {
        map["store_name"] = englishName;
    } else if (language == QLatin1String("both") && !arabicName.is_null() && !englishName.is_null() &&
               arabicName != englishName) {
        map["store_name"] = JsonRead::asText(arabicName).value_or(QString()) + QLatin1Char('\n') +
                            JsonRead::asText(englishName).value_or(QString());
    } else {
        map["store_name"] = arabicName;
    }
    map["address"] = ReceiptSettings::firstText({fieldOf(store, "address"), fieldOf(store, "address_text")});
    map["address_ar"] = ReceiptSettings::firstText({fieldOf(store, "address_ar"), fieldOf(store, "address")});
    map["address_en"] = ReceiptSettings::firstText({fieldOf(store, "address_en"), fieldOf(store, "address")});
    map["phone"] = ReceiptSettings::firstText({fieldOf(store, "phone"), fieldOf(store, "phone_e164")});
    map["tax_number"] =
        ReceiptSettings::firstText({fieldOf(store, "tax_number"), fieldOf(store, "tax_registration_number"),
                                    fieldOf(store, "vat_number")});
    map["invoice_number"] = !orderNumber.is_null()    ? orderNumber
                            : invoice.invoiceNumber() ? Json(*invoice.invoiceNumber())
                                                      : Json();
    map["queue_number"] = orderNumber;
    map["created_at"] = invoice.field("created_at");
    for (const char* key :
         {"cashier_name", "register_name", "service_type", "table_number", "customer_name", "customer_phone",
          "customer_email", "customer_civil_id", "customer_address", "source"}) {
        map[key] = invoice.field(key);
    }
    // A counter sale names no service beside the walk-in customer.
    const Json storedService = invoice.field("service_type");
    if (storedService.is_string() && !PosInvoice::receiptService(posModeFromJson(invoice.field("pos_mode")),
                                                                 toQString(storedService.get<std::string>())))
        map["service_type"] = nullptr;
    map["currency_code"] = "KWD";

    Json items = Json::array();
    for (const Json& line : invoice.lines())
        items.push_back(itemMap(line));
    map["items"] = std::move(items);

    Json totals = Json::object();
    totals["subtotal"] = moneyText(invoice.fils("subtotal_fils"));
    totals["discount"] = moneyText(invoice.fils("discount_fils"));
    totals["coupon_discount"] = moneyText(invoice.fils("coupon_discount_fils"));
    totals["tax"] = moneyText(invoice.fils("tax_fils"));
    totals["delivery_fee"] = moneyText(invoice.fils("delivery_fee_fils"));
    totals["total"] = moneyText(invoice.fils("total_fils"));
    totals["paid"] = moneyText(invoice.fils("paid_amount_fils"));
    totals["change"] = moneyText(invoice.fils("change_due_fils"));
    map["totals"] = std::move(totals);

    const Json method = invoice.field("payment_method");
    map["payment_method"] = method;
    map["payment_method_label"] =
        paymentLabel(JsonRead::asText(method).value_or(PaymentMethodCode::cash), language);
    map["manual_payment_last4"] = invoice.field("manual_payment_last4");
    map["manual_payment_note"] = invoice.field("manual_payment_note");

    Json payments = Json::array();
    for (const Json& payment : JsonRead::listOr(invoice.record(), {"payments"})) {
        if (payment.is_object()) payments.push_back(paymentMap(payment, language));
    }
    map["payments"] = std::move(payments);
    // What became of the sale since (a reprint shows a void or a refund).
    map["status"] = JsonRead::textOr(invoice.record(), {"status"}, QStringLiteral("paid"));
    map["refunded_amount"] = moneyText(invoice.fils("refunded_amount_fils"));
    return map;
}

Json PrintJobPayloads::provisionalReceipt(const PrintableInvoice& invoice, const ReceiptContext& context) {
    Json map = receipt(invoice, context);
    map["payment_method"] = nullptr;
    map["payment_method_label"] = nullptr;
    map["payments"] = Json::array();
    map["totals"].erase("paid");
    map["totals"].erase("change");
    map["provisional"] = true;
    return map;
}

Json PrintJobPayloads::kitchenTicket(const PrintableInvoice& invoice, const Json& lines, bool addition) {
    Json ticket = Json::object();
    ticket["reference"] = invoice.displayOrderNumber() && !invoice.displayOrderNumber()->isEmpty()
                              ? *invoice.displayOrderNumber()
                              : invoice.invoiceNumber().value_or(invoice.localOfflineUuid());
    ticket["created_at"] = invoice.field("created_at");
    ticket["service_type"] = invoice.field("service_type");
    ticket["table_number"] = invoice.field("table_number");
    ticket["addition"] = addition;
    ticket["items"] = lines.is_array() ? lines : Json::array();
    return ticket;
}

Json PrintJobPayloads::shiftReport(const Json& report, const Json& store, const QString& language) {
    Json map = Json::object();
    map["store_name"] = ReceiptSettings::firstText(
        {fieldOf(store, "name_ar"), fieldOf(store, "name_en"), fieldOf(store, "name")});
    map["currency_code"] = "KWD";
    map = ReceiptSettings::overlay(std::move(map), report);
    if (map.contains("payment_methods") && map["payment_methods"].is_array()) {
        for (Json& line : map["payment_methods"]) {
            if (!line.is_object()) continue;
            const QString method = JsonRead::textOr(line, {"method"}, PaymentMethodCode::other);
            line["label"] =
                paymentLineLabel(method, ReceiptSettings::firstText({fieldOf(line, "label")}), language);
        }
    }
    return map;
}

Json PrintJobPayloads::paymentLineLabel(const QString& method, const Json& ownLabel,
                                        const QString& language) {
    // A line rung up in the other language keeps its own label only where the document has no name
    // of its own for the method (a store's own method).
    const bool ownFits =
        !ownLabel.is_null() && language != QLatin1String("ar") &&
        PaymentMethods::storedLabelFits(method, JsonRead::asText(ownLabel).value_or(QString()), language);
    const bool customArabic =
        language == QLatin1String("ar") && !ownLabel.is_null() && !PaymentMethods::isStandard(method);
    return ownFits || customArabic ? ownLabel : Json(paymentLabel(method, language));
}

QString PrintJobPayloads::testMessage() {
    return QStringLiteral("Tarvelo POS test print\nطباعة تجريبية لنقطة بيع تارفيلو");
}

QString PrintJobPayloads::moneyText(Fils fils) {
    return FilsMoney::formatKwdValue(fils);
}

QString PrintJobPayloads::paymentLabel(const QString& method, const QString& language) {
    // A standard method by its code: its row of the printed documents' block.
    const QString arabic = PaymentMethods::paperNameOf(method, QString::fromLatin1(UiLanguage::arabic));
    const QString english = PaymentMethods::paperNameOf(method, QString::fromLatin1(UiLanguage::english));
    if (language == QLatin1String("en")) return english;
    if (language == QLatin1String("both")) return arabic + QStringLiteral(" / ") + english;
    return arabic;
}

QString PrintJobPayloads::documentLanguage(const ReceiptContext& context) {
    return ReceiptSettings::normalizedLanguage(fieldOf(context.settings, "language"));
}

} // namespace tpos
