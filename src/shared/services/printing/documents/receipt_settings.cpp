#include "shared/services/printing/documents/receipt_settings.h"

#include "core/offline/offline_store.h"
#include "core/utils/json_read.h"
#include "shared/services/printing/documents/printer_paper.h"
#include "shared/services/printing/documents/receipt_values.h"

#include <algorithm>

namespace tpos {

namespace {
using ReceiptValues::member;
Json objectOrEmpty(const Json& value) {
    return ReceiptValues::map(value);
}
} // namespace

Json ReceiptSettings::defaults() {
    Json d = Json::object();
    d["version"] = 1;
    d["language"] = "ar";
    d["font_scale"] = 1.5;
    d["paper_size"] = "80mm";
    d["show_logo"] = true;
    d["show_store_name"] = true;
    d["show_address"] = true;
    d["show_phone"] = true;
    d["show_tax_number"] = true;
    d["show_cashier"] = false;
    d["show_register"] = true;
    d["show_customer"] = false;
    d["show_queue_number"] = true;
    d["show_invoice_number"] = true;
    d["show_sku"] = false;
    d["show_barcode"] = false;
    d["show_item_unit_price"] = true;
    d["show_discount"] = true;
    d["show_coupon_discount"] = true;
    d["show_tax"] = true;
    d["show_payment_details"] = true;
    d["show_manual_payment_note"] = false;
    d["item_name_mode"] = "auto";
    d["currency_display"] = "code";
    d["auto_print"] = true;
    d["copies"] = 1;
    d["cut_paper"] = true;
    d["open_cash_drawer"] = false;
    d["print_kitchen_ticket"] = true;
    d["kitchen_language"] = "ar";
    d["thank_you_ar"] = "شكراً لزيارتكم";
    d["thank_you_en"] = "Thank you for your visit";
    d["logo_url"] = nullptr;
    return d;
}

QCoro::Task<ReceiptContext> ReceiptSettings::load(OfflineStore& offlineStore) {
    const std::optional<Json> bootstrap =
        co_await offlineStore.get(QStringLiteral("bootstrap"), QStringLiteral("active"));
    co_return ofStore(member(bootstrap.value_or(Json::object()), "store"));
}

ReceiptContext ReceiptSettings::ofStore(const Json& store) {
    ReceiptContext context;
    context.store = objectOrEmpty(store);
    const Json receipt =
        objectOrEmpty(member(objectOrEmpty(member(context.store, "settings_json")), "receipt"));
    const Json meta = objectOrEmpty(member(context.store, "meta_json"));
    const Json logo = firstText({member(receipt, "logo_url"), member(context.store, "logo_url"),
                                 member(context.store, "logo"), member(meta, "logo_url")});
    context.settings = overlay(defaults(), receipt);
    context.settings["logo_url"] = logo;
    return context;
}

Json ReceiptSettings::overlay(Json base, const Json& over) {
    if (!base.is_object()) base = Json::object();
    if (over.is_object()) {
        for (const auto& [key, value] : over.items())
            base[key] = value;
    }
    return base;
}

Json ReceiptSettings::withPrinter(Json base, const Json& printerSettings) {
    return PrinterPaper::withPaperOf(overlay(std::move(base), printerSettings), printerSettings);
}

bool ReceiptSettings::flag(const Json& settings, const char* key) {
    return ReceiptValues::flag(member(settings, key), true);
}

int ReceiptSettings::copies(const Json& settings) {
    const auto count = JsonRead::asTruncatedInteger(member(settings, "copies")).value_or(1);
    return static_cast<int>(std::clamp<std::int64_t>(count, 1, 5));
}

QString ReceiptSettings::normalizedLanguage(const Json& value) {
    const QString language = JsonRead::asText(value).value_or(QString()).toLower();
    if (language == QLatin1String("en") || language == QLatin1String("both")) return language;
    return QStringLiteral("ar");
}

Json ReceiptSettings::firstText(std::initializer_list<Json> candidates) {
    for (const Json& candidate : candidates) {
        if (const auto text = ReceiptValues::cleaned(candidate)) return Json(*text);
    }
    return Json();
}

} // namespace tpos
