#pragma once

#include "core/utils/json.h"

#include <QString>

namespace tpos::test {

// Print-job payloads as the producers freeze them, for layout and stream tests.
inline Json receiptSettings(const char* language) {
    Json settings = Json::object();
    settings["language"] = language;
    settings["paper_size"] = "80mm";
    settings["cut_paper"] = true;
    settings["open_cash_drawer"] = false;
    settings["header_ar"] = "أهلاً بكم";
    settings["header_en"] = "Welcome";
    settings["thank_you_ar"] = "شكراً لزيارتكم";
    settings["thank_you_en"] = "Thank you for your visit";
    settings["footer_en"] = "www.tarvelo.example";
    return settings;
}

inline Json receiptItem(const char* nameAr, const char* nameEn, int quantity, const char* unit,
                        const char* total) {
    Json item = Json::object();
    item["name"] = nameEn;
    item["name_ar"] = nameAr;
    item["name_en"] = nameEn;
    item["quantity"] = quantity;
    item["unit_price"] = unit;
    item["total"] = total;
    item["note"] = nullptr;
    item["modifiers"] = Json::array();
    return item;
}

// A paid café sale: three lines, one with a modifier and a note, cash with change.
inline Json receiptPayload(const char* language, int extraItems = 0) {
    Json receipt = Json::object();
    receipt["template"] = "thermal_raster_v1";
    receipt["store_name"] = "مقهى تارفيلو";
    receipt["address_ar"] = "الكويت، شارع الخليج";
    receipt["address_en"] = "Kuwait City, Gulf Road";
    receipt["phone"] = "+965 2222 3333";
    receipt["tax_number"] = "TX-100200";
    receipt["queue_number"] = "A-042";
    receipt["created_at"] = "2025-03-01T21:05:00";
    receipt["cashier_name"] = "سارة";
    receipt["service_type"] = "takeaway";
    receipt["table_number"] = nullptr;
    receipt["customer_name"] = nullptr;
    receipt["currency_code"] = "KWD";
    Json items = Json::array();
    Json latte = receiptItem("لاتيه", "Latte", 2, "1.250", "2.500");
    Json oat = Json::object();
    oat["name_ar"] = "حليب الشوفان";
    oat["name_en"] = "Oat milk";
    latte["modifiers"].push_back(oat);
    latte["note"] = "extra hot";
    items.push_back(latte);
    items.push_back(receiptItem("كرواسون بالزعتر", "Zaatar croissant", 1, "0.750", "0.750"));
    items.push_back(receiptItem("ماء", "Water", 3, "0.150", "0.450"));
    for (int i = 0; i < extraItems; ++i) {
        items.push_back(receiptItem("قهوة عربية", "Arabic coffee", 1, "0.500", "0.500"));
    }
    receipt["items"] = items;
    Json totals = Json::object();
    totals["subtotal"] = "3.700";
    totals["discount"] = "0.000";
    totals["coupon_discount"] = "0.000";
    totals["tax"] = "0.000";
    totals["delivery_fee"] = "0.000";
    totals["total"] = "3.700";
    totals["paid"] = "5.000";
    totals["change"] = "1.300";
    receipt["totals"] = totals;
    receipt["payment_method"] = "cash";
    // The producer labels the method in the document language.
    const std::string lang = language;
    const char* cashLabel = lang == "en" ? "Cash" : lang == "both" ? "نقدي / Cash" : "نقدي";
    receipt["payment_method_label"] = cashLabel;
    Json payment = Json::object();
    payment["method"] = "cash";
    payment["label"] = cashLabel;
    payment["amount"] = "3.700";
    receipt["payments"] = Json::array({payment});

    Json payload = Json::object();
    payload["invoice"] = Json::object();
    payload["receipt"] = receipt;
    payload["receipt_settings"] = receiptSettings(language);
    payload["printer"] = nullptr;
    payload["offline_ready"] = true;
    return payload;
}

// A printed text as the reader sees it, in logical order: without the isolates and word joiners that
// keep its runs in order, and with plain spaces for the no-break ones.
inline QString seenOnPaper(QString text) {
    for (const char16_t mark : {u'\u2066', u'\u2067', u'\u2068', u'\u2069', u'\u2060'})
        text.remove(QChar(mark));
    return text.replace(QChar::Nbsp, QLatin1Char(' '));
}

// A closed shift of nine orders in cash and KNET, one of them split between the two (a payment under
// each), as the shift report job carries it.
inline Json shiftReportPayload(const char* language) {
    Json shift = Json::object();
    shift["store_name"] = "Tarvelo Cafe";
    shift["shift_number"] = "S-0042";
    shift["report_date"] = "2026-12-14";
    shift["opened_at"] = "—";
    shift["closed_at"] = "2026-12-14 22:00";
    shift["register"] = "Front";
    shift["cashier"] = "Sara";
    shift["gross_total"] = "14.000";
    shift["discount_total"] = "1.000";
    shift["refund_total"] = "0.000";
    shift["net_sales_total"] = "13.000";
    shift["order_count"] = 9;
    shift["cash_sale_count"] = 7;
    shift["currency_code"] = "KWD";
    Json cash = Json::object();
    cash["label"] = "Cash";
    cash["invoice_count"] = 7;
    cash["total_fils"] = 12500;
    Json knet = Json::object();
    knet["method"] = "knet";
    knet["invoice_count"] = "3";
    knet["total_fils"] = 500;
    shift["payment_methods"] = Json::array({cash, knet, "not a map"});
    Json payload = Json::object();
    payload["shift_report"] = shift;
    Json settings = Json::object();
    settings["language"] = language;
    payload["receipt_settings"] = settings;
    return payload;
}

inline Json testPagePayload(Json settings = Json::object()) {
    Json payload = Json::object();
    payload["printer"] = nullptr;
    payload["receipt_settings"] = std::move(settings);
    payload["message"] = "Tarvelo POS test print\nطباعة تجريبية لنقطة بيع تارفيلو";
    return payload;
}

} // namespace tpos::test
