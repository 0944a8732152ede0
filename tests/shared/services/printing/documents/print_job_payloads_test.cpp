#include "shared/services/printing/documents/print_job_payloads.h"

#include "support/print_fixtures.h"

#include <gtest/gtest.h>
#include <limits>

using namespace tpos;

namespace {
ReceiptContext contextWith(const char* language, Json store = Json::object()) {
    ReceiptContext context;
    context.settings = ReceiptSettings::defaults();
    context.settings["language"] = language;
    context.store = std::move(store);
    return context;
}
PrintableInvoice sale(Json record = printfx::invoice()) {
    return PrintableInvoice(std::move(record), QStringLiteral("1-00007"));
}
std::vector<std::string> keysOf(const Json& map) {
    std::vector<std::string> keys;
    for (const auto& item : map.items())
        keys.push_back(item.key());
    return keys;
}
} // namespace

TEST(PrintJobPayloads, ReceiptCarriesMoneyAsDinarText) {
    Json record = printfx::invoice();
    record["delivery_fee_fils"] = 750;
    const Json receipt = PrintJobPayloads::receipt(sale(record), contextWith("ar"));
    EXPECT_EQ(receipt["totals"]["total"], "1.500");
    EXPECT_EQ(receipt["totals"]["paid"], "2.000");
    EXPECT_EQ(receipt["totals"]["change"], "0.500");
    EXPECT_EQ(receipt["totals"]["delivery_fee"], "0.750");
    EXPECT_EQ(PrintJobPayloads::receipt(sale(), contextWith("ar"))["totals"]["delivery_fee"], "0.000");

    const Json latte = receipt["items"][0];
    EXPECT_EQ(latte["unit_price"], "0.600") << "unit price includes the modifiers per unit";
    EXPECT_EQ(latte["total"], "1.200");
    EXPECT_EQ(latte["quantity"], 2);
    EXPECT_EQ(keysOf(latte), (std::vector<std::string>{"name", "name_ar", "name_en", "quantity", "unit_price",
                                                       "total", "sku", "barcode", "note", "modifiers"}));
    EXPECT_EQ(receipt["payments"][0]["cash_received"], "2.000");
    EXPECT_EQ(receipt["invoice_number"], "1-00007") << "the short order number comes first";
    EXPECT_EQ(receipt["queue_number"], "1-00007");
    EXPECT_EQ(receipt["created_at"], "2026-03-01T10:15:00.000Z");
    EXPECT_EQ(receipt["currency_code"], "KWD");
    EXPECT_EQ(receipt["paper_size"], "80mm");
}

// A stored line whose amounts leave the range of fils prints the dash the screens show for it, not a
// wrapped amount; the other lines print as usual.
TEST(PrintJobPayloads, ALineTooLargeToTotalPrintsADash) {
    const Fils half = std::numeric_limits<Fils>::max() / 2 + 1;
    struct Case {
        Fils unit;
        Fils modifier;
        std::int64_t quantity;
        const char* unitText;
        const char* totalText;
        const char* why;
    };
    const Case cases[] = {
        {half, 0, 2, "4611686018427387.904", "\u2014", "the total leaves the range"},
        {std::numeric_limits<Fils>::max(), 1, 1, "\u2014", "\u2014", "unit price and modifiers leave it"},
        {half, 0, 1, "4611686018427387.904", "4611686018427387.904", "large but in range"},
    };
    for (const Case& c : cases) {
        Json record = printfx::invoice();
        record["items"][0]["unit_price_fils"] = c.unit;
        record["items"][0]["modifier_unit_fils"] = c.modifier;
        record["items"][0]["quantity"] = c.quantity;
        const Json receipt = PrintJobPayloads::receipt(sale(record), contextWith("en"));
        EXPECT_EQ(receipt["items"][0]["unit_price"], c.unitText) << c.why;
        EXPECT_EQ(receipt["items"][0]["total"], c.totalText) << c.why;
        EXPECT_EQ(receipt["items"][1]["total"], "0.300") << c.why;
    }
}

// A counter sale (every selling mode but the restaurant's) is filed as taken away; its receipt
// names no service beside the walk-in customer. A restaurant's takeaway and a delivery keep theirs.
TEST(PrintJobPayloads, ACounterSaleNamesNoService) {
    struct Case {
        const char* mode;
        const char* service;
        Json printed;
    };
    const Case cases[] = {
        {"retail_scanner", "takeaway", nullptr},
        {"hybrid", "takeaway", nullptr},
        {"restaurant_cafe", "takeaway", "takeaway"},
        {"retail_scanner", "delivery", "delivery"},
    };
    for (const Case& c : cases) {
        Json record = printfx::invoice();
        record["pos_mode"] = c.mode;
        record["service_type"] = c.service;
        const Json receipt = PrintJobPayloads::receipt(sale(record), contextWith("en"));
        EXPECT_EQ(receipt["service_type"], c.printed) << c.mode << " " << c.service;
    }
}

// A reprint freezes what became of the sale since: voided, refunded and how much.
TEST(PrintJobPayloads, ReceiptCarriesTheSalesStateAndAReprintItsMark) {
    Json record = printfx::invoice();
    record["status"] = "partiallyRefunded";
    record["refunded_amount_fils"] = 250;
    const PrintableInvoice refunded = sale(record);
    const Json receipt = PrintJobPayloads::receipt(refunded, contextWith("en"));
    ASSERT_TRUE(receipt.contains("status") && receipt.contains("refunded_amount"));
    EXPECT_EQ(receipt["status"], "partiallyRefunded");
    EXPECT_EQ(receipt["refunded_amount"], "0.250");
    const Json paid = PrintJobPayloads::receipt(sale(), contextWith("en"));
    ASSERT_TRUE(paid.contains("status"));
    EXPECT_EQ(paid["status"], "paid");
    EXPECT_EQ(paid["refunded_amount"], "0.000");

    const Json reprint =
        PrintJobPayloads::reprintJob(refunded, contextWith("en"), Json::object(), std::nullopt);
    EXPECT_EQ(reprint["reprint"], true);
    EXPECT_EQ(reprint["receipt"]["status"], "partiallyRefunded");
}

TEST(PrintJobPayloads, StoreTextsAreTheFirstUsableOnes) {
    const Json store = Json::parse(R"({"name_ar":"null","name_en":"  Cafe  ","address":"Block 3",
        "address_en":"","phone_e164":"+96550000000","vat_number":"VAT-1"})");
    const Json receipt = PrintJobPayloads::receipt(sale(), contextWith("ar", store));
    EXPECT_EQ(receipt["store_name"], "Cafe");
    EXPECT_EQ(receipt["address"], "Block 3");
    EXPECT_EQ(receipt["address_en"], "Block 3");
    EXPECT_EQ(receipt["phone"], "+96550000000");
    EXPECT_EQ(receipt["tax_number"], "VAT-1");

    Json named = printfx::invoice();
    named["store_name"] = "Branch 2";
    EXPECT_EQ(PrintJobPayloads::receipt(sale(named), contextWith("ar", store))["store_name"], "Branch 2")
        << "the invoice's own store name wins";
    const Json bare =
        PrintJobPayloads::receipt(PrintableInvoice(Json::object(), std::nullopt), contextWith("ar"));
    EXPECT_TRUE(bare["store_name"].is_null());
    EXPECT_TRUE(bare["invoice_number"].is_null());
}

// The store's name follows the receipt's language where the store has one in it, whatever language
// the screen had when the sale was rung up (the sale keeps that one).
TEST(PrintJobPayloads, StoreNameFollowsTheDocumentLanguage) {
    const Json store =
        Json::parse(R"({"name":"متجر السالمية","name_ar":"متجر السالمية","name_en":"Salmiya Store"})");
    Json soldInEnglish = printfx::invoice();
    soldInEnglish["store_name"] = "Salmiya Store";
    Json soldInArabic = printfx::invoice();
    soldInArabic["store_name"] = "متجر السالمية";
    EXPECT_EQ(PrintJobPayloads::receipt(sale(soldInEnglish), contextWith("ar", store))["store_name"],
              "متجر السالمية");
    EXPECT_EQ(PrintJobPayloads::receipt(sale(soldInArabic), contextWith("en", store))["store_name"],
              "Salmiya Store");
    EXPECT_EQ(PrintJobPayloads::receipt(sale(soldInArabic), contextWith("both", store))["store_name"],
              "متجر السالمية\nSalmiya Store")
        << "one line in each language";
    const Json arabicOnly = Json::parse(R"({"name_ar":"متجر السالمية"})");
    EXPECT_EQ(PrintJobPayloads::receipt(sale(soldInEnglish), contextWith("en", arabicOnly))["store_name"],
              "Salmiya Store")
        << "no English name in the store record: the sale's own";
}

// The header's invoice language is the printer's own setting: a receipt printed in English reads its
// store name and payment names in English although the store's receipts default to Arabic (it
// printed "متجر السالمية" and "نقدي" on an English receipt).
TEST(PrintJobPayloads, ReceiptTextsFollowThePrintersLanguage) {
    const Json store = Json::parse(R"({"name_ar":"متجر السالمية","name_en":"Salmiya Store"})");
    const ReceiptContext storeInArabic = contextWith("ar", store);
    Json printing = storeInArabic.settings;
    printing["language"] = "en";
    Json record = printfx::invoice();
    record["payments"][0]["label"] = "نقدي";
    for (const Json& job :
         {PrintJobPayloads::receiptJob(sale(record), storeInArabic, printing, std::nullopt),
          PrintJobPayloads::reprintJob(sale(record), storeInArabic, printing, std::nullopt),
          PrintJobPayloads::openOrderJob(sale(record), storeInArabic, printing, std::nullopt)}) {
        EXPECT_EQ(job["receipt"]["store_name"], "Salmiya Store");
        if (!job["receipt"]["payments"].empty()) {
            EXPECT_EQ(job["receipt"]["payments"][0]["label"], "Cash");
            EXPECT_EQ(job["receipt"]["payment_method_label"], "Cash");
        }
    }
}

TEST(PrintJobPayloads, PaymentLabelsFollowTheDocumentLanguage) {
    struct Case {
        const char* language;
        const char* method;
        const char* ownLabel;
        const char* label;
        const char* why;
    };
    const Case cases[] = {
        {"ar", "card", "Visa", "بطاقة", "Arabic documents use the method's label"},
        {"EN ", "card", "Visa", "Visa", "an own label stays in English"},
        {"en", "knet", nullptr, "KNET", "no own label: the method's label"},
        {"both", "cash", nullptr, "نقدي / Cash", "both languages"},
        {"both", "card", "Visa", "Visa", "an own label stays in both"},
        {"fr", "cash", nullptr, "نقدي", "an unknown language is Arabic"},
        {"both", "gift_card", nullptr, "gift_card / gift_card", "an unlisted method is its own text"},
        {"en", "cash", "نقدي", "Cash", "a line rung up in Arabic reads Cash on an English receipt"},
        {"both", "knet", "كي نت", "كي نت / KNET", "an Arabic-only label gets the English half"},
        {"ar", "gift_card", "بطاقة هدية", "بطاقة هدية", "a store's own method keeps its own label"},
        {"en", "gift_card", "بطاقة هدية", "بطاقة هدية", "which is its only name"},
    };
    for (const Case& c : cases) {
        Json record = printfx::invoice();
        record["payments"][0]["method"] = c.method;
        record["payments"][0]["label"] = c.ownLabel ? Json(c.ownLabel) : Json();
        const Json receipt = PrintJobPayloads::receipt(sale(record), contextWith(c.language));
        EXPECT_EQ(receipt["payments"][0]["label"], c.label) << c.why;
    }
    EXPECT_EQ(PrintJobPayloads::receipt(sale(), contextWith("en"))["payment_method_label"], "Cash");
}

TEST(PrintJobPayloads, OpenOrderCopyIsProvisional) {
    const Json receipt = PrintJobPayloads::provisionalReceipt(sale(), contextWith("ar"));
    EXPECT_TRUE(receipt["payment_method"].is_null());
    EXPECT_TRUE(receipt["payment_method_label"].is_null());
    EXPECT_EQ(receipt["payments"], Json::array());
    EXPECT_FALSE(receipt["totals"].contains("paid"));
    EXPECT_FALSE(receipt["totals"].contains("change"));
    EXPECT_EQ(keysOf(receipt).back(), "provisional");
}

TEST(PrintJobPayloads, KitchenTicketReference) {
    const Json lines = Json::array({printfx::line("p1", "Latte", "7", -1, 500)});
    const Json ticket = PrintJobPayloads::kitchenTicket(sale(), lines, true);
    EXPECT_EQ(keysOf(ticket), (std::vector<std::string>{"reference", "created_at", "service_type",
                                                        "table_number", "addition", "items"}));
    EXPECT_EQ(ticket["reference"], "1-00007");
    EXPECT_EQ(ticket["items"][0]["quantity"], -1) << "a removal keeps its negative quantity";
    Json numbered = printfx::invoice("inv-7");
    numbered["invoice_number"] = "INV-100";
    EXPECT_EQ(
        PrintJobPayloads::kitchenTicket(PrintableInvoice(numbered, std::nullopt), lines, false)["reference"],
        "INV-100");
    EXPECT_EQ(PrintJobPayloads::kitchenTicket(PrintableInvoice(printfx::invoice("inv-7"), std::nullopt),
                                              lines, false)["reference"],
              "inv-7");
}

TEST(PrintJobPayloads, ShiftReportKeepsTheCallersKeys) {
    const Json report = Json::parse(R"({"shift_number":"12","currency_code":"USD","gross_total":"10.000"})");
    const Json map = PrintJobPayloads::shiftReport(report, Json::parse(R"({"name":"Cafe"})"), "ar");
    EXPECT_EQ(map["store_name"], "Cafe");
    EXPECT_EQ(map["currency_code"], "USD") << "a key of the report replaces ours";
    EXPECT_EQ(map["gross_total"], "10.000");
}

// The report's payment lines are named in the language of the paper, whatever language the screen
// that printed it (or the tender's own label) was in; a store's own method keeps its label.
TEST(PrintJobPayloads, ShiftReportNamesPaymentMethodsInThePapersLanguage) {
    const Json report = Json::parse(R"({"payment_methods":[
        {"method":"cash","label":"Cash","invoice_count":2,"total_fils":7000},
        {"method":"knet","label":null,"invoice_count":1,"total_fils":3500},
        {"method":"card","label":"بطاقة","invoice_count":1,"total_fils":1500},
        {"method":"voucher","label":"Gift voucher","invoice_count":1,"total_fils":1000}]})");
    const struct {
        const char* language;
        std::vector<std::string> names;
    } cases[] = {
        {"ar", {"نقدي", "كي نت", "بطاقة", "Gift voucher"}},
        {"en", {"Cash", "KNET", "Card", "Gift voucher"}},
        {"both", {"Cash", "كي نت / KNET", "بطاقة / Card", "Gift voucher"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        const Json map =
            PrintJobPayloads::shiftReport(report, Json::object(), QString::fromLatin1(c.language));
        std::vector<std::string> names;
        for (const Json& line : map["payment_methods"])
            names.push_back(line["label"].get<std::string>());
        EXPECT_EQ(names, c.names);
        EXPECT_EQ(map["payment_methods"][0]["total_fils"], 7000);
    }
}
