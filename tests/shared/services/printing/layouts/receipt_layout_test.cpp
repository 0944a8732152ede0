#include "shared/services/printing/layouts/receipt_layout.h"

#include "shared/services/printing/layouts/receipt_line_builders.h"
#include "shared/services/printing/rendering/thermal_receipt_rasterizer.h"
#include "support/async_test.h"
#include "support/esc_pos_stream_decoder.h"
#include "support/sample_print_payloads.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tpos;
namespace B = tpos::ReceiptLineBuilders;

namespace {

Json parse(const char* text) {
    return Json::parse(text);
}

QStringList layoutTexts(const ReceiptLines& lines) {
    QStringList out;
    for (const ReceiptLine& line : lines) {
        if (line.orderBox)
            out.append("[order] " + line.orderNumber + " | " + test::seenOnPaper(line.orderTitle));
        else if (line.metaBox)
            out.append("[meta] " + test::seenOnPaper(line.sellerText) + " | " + line.dateText + " | " +
                       line.timeText);
        else if (line.separator)
            out.append(line.dashed ? "[dashes]" : "[rule]");
        else if (!line.cells.isEmpty()) {
            QStringList cells;
            for (const ReceiptCell& cell : line.cells)
                cells.append(test::seenOnPaper(cell.text));
            out.append(cells.join(" | "));
        } else
            out.append(test::seenOnPaper(line.text));
    }
    return out;
}

QString fakeWords(const QString& currency, double amount) {
    return QStringLiteral("فقط %1 %2 لا غير").arg(amount, 0, 'f', 3).arg(currency);
}

} // namespace

TEST(ReceiptLineBuildersTest, LabelsAndLocalizedValuesFollowTheDocumentLanguage) {
    EXPECT_EQ(B::label("en", "الهاتف", "Phone"), "Phone");
    EXPECT_EQ(B::label("both", "الهاتف", "Phone"), "الهاتف / Phone");
    EXPECT_EQ(B::label("ar", "الهاتف", "Phone"), "الهاتف");

    const struct {
        const char* lang;
        Json ar, en, fallback;
        std::optional<QString> expected;
        const char* why;
    } cases[] = {
        {"en", "حليب", "Milk", "x", QString("Milk"), "English first"},
        {"en", "حليب", " null ", "x", QString("حليب"), "\"null\" is no value"},
        {"ar", nullptr, "Milk", "x", QString("Milk"), "Arabic missing"},
        {"both", "حليب", "Milk", "x", QString("حليب / Milk"), "both names"},
        {"both", "Milk", "Milk", "x", QString("Milk"), "equal names once"},
        {"both", "", " ", " x ", QString("x"), "fallback trimmed"},
        {"both", nullptr, nullptr, "undefined", std::nullopt, "nothing left"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(B::localizedValue(c.lang, c.ar, c.en, c.fallback), c.expected) << c.why;
}

TEST(ReceiptLineBuildersTest, MoneyTextUsesTheSymbolOnlyForDinars) {
    const Json kwd = parse(R"({"currency_code":"KWD"})");
    const Json usd = parse(R"({"currency_code":"USD"})");
    const Json symbol = parse(R"({"currency_display":"symbol"})");
    EXPECT_EQ(B::money("1.250", kwd, symbol), "1.250 د.ك");
    EXPECT_EQ(B::money("1.250", Json::object(), symbol), "1.250 د.ك") << "KWD by default";
    EXPECT_EQ(B::money("1.250", usd, symbol), "1.250 USD");
    EXPECT_EQ(B::money("1.250", kwd, Json::object()), "1.250 KWD");
    EXPECT_EQ(B::money(nullptr, kwd, Json::object()), "0.000 KWD");
    // An amount out of the range of fils is a dash, as on the screens: no currency follows it.
    EXPECT_EQ(B::money("\u2014", kwd, Json::object()), QString::fromUtf8("\u2014"));
    EXPECT_EQ(B::money("\u2014", kwd, symbol), QString::fromUtf8("\u2014"));
}

TEST(ReceiptLineBuildersTest, NonZeroReadsDecimalText) {
    EXPECT_FALSE(B::nonZero("0.000"));
    EXPECT_FALSE(B::nonZero(nullptr));
    EXPECT_FALSE(B::nonZero("abc"));
    EXPECT_FALSE(B::nonZero("0.00001"));
    EXPECT_TRUE(B::nonZero("-0.250"));
    EXPECT_TRUE(B::nonZero(1));
}

TEST(ReceiptLineBuildersTest, PairLinePutsTheLabelOnTheRightOfArabicDocuments) {
    const ReceiptLine en = B::pairLine("en", "Phone", "123", 16, 16);
    ASSERT_EQ(en.cells.size(), 2);
    EXPECT_EQ(en.cells[0].text, "Phone");
    EXPECT_EQ(en.cells[1].align, ReceiptAlign::end);
    const ReceiptLine both = B::pairLine("both", "الهاتف / Phone", "123", 16, 16);
    EXPECT_EQ(both.cells[0].text, "123");
    EXPECT_EQ(both.cells[1].text, "الهاتف / Phone");
    EXPECT_EQ(both.cells[1].direction, ReceiptDirection::rightToLeft);
    EXPECT_EQ(both.cells[0].align, ReceiptAlign::start);
    EXPECT_EQ(both.cellInset, 4);
}

TEST(ReceiptLineBuildersTest, ItemNamesFollowTheNameModeOrTheDocument) {
    const Json item = parse(R"({"name":"Latte","name_ar":"لاتيه","name_en":"Latte"})");
    const Json arOnly = parse(R"({"name_ar":"لاتيه"})");
    const Json none = parse(R"({"name":" "})");
    const Json same = parse(R"({"name_ar":"Latte","name_en":"Latte"})");
    const Json autoMode = Json::object();
    EXPECT_EQ(B::itemNames(item, autoMode, "both"), (QStringList{"لاتيه", "Latte"}));
    EXPECT_EQ(B::itemNames(same, autoMode, "both"), (QStringList{"Latte"}));
    EXPECT_EQ(B::itemNames(arOnly, autoMode, "both"), (QStringList{"لاتيه"}));
    EXPECT_EQ(B::itemNames(none, autoMode, "both"), (QStringList{"-"}));
    EXPECT_EQ(B::itemNames(item, parse(R"({"item_name_mode":"en"})"), "ar"), (QStringList{"Latte"}));
    EXPECT_EQ(B::itemNames(arOnly, parse(R"({"item_name_mode":"en"})"), "ar"), (QStringList{"لاتيه"}));
    EXPECT_EQ(B::itemNames(item, parse(R"({"item_name_mode":"xx"})"), "en"), (QStringList{"لاتيه"}))
        << "an unknown mode reads as Arabic";
}

TEST(ReceiptLineBuildersTest, DatesAndTimesPrintInLocalTime) {
    EXPECT_EQ(B::formatDateOnly("2025-03-01T21:05:00"), "2025/03/01");
    EXPECT_EQ(B::formatTimeOnly("2025-03-01T21:05:00", "en"), "9:05 PM");
    EXPECT_EQ(B::formatTimeOnly("2025-03-01T21:05:00", "ar"), "9:05 م");
    EXPECT_EQ(B::formatTimeOnly("2025-03-01T00:30:00", "en"), "12:30 AM");
    EXPECT_EQ(B::formatTimeOnly("2025-03-01T12:00:00", "both"), "12:00 م");
    EXPECT_EQ(B::formatDateOnly("yesterday"), "");
    EXPECT_EQ(B::formatTimeOnly(nullptr, "en"), "");
}

TEST(ReceiptLayoutTest, OrderBoxTitleNamesCustomerServiceAndTable) {
    const struct {
        const char* lang;
        const char* receipt;
        const char* title;
        const char* why;
    } cases[] = {
        {"ar", R"({"service_type":"dineIn","table_number":7})", "زبون نقدي (طلب طاولة - طاولة 7)",
         "dine-in at table 7"},
        {"en", R"({"service_type":" Drive thru "})", "Cash Customer (Drive thru)",
         "unknown service as stored, trimmed"},
        {"en", R"({"table_number":"7"})", "Cash Customer (Table 7)",
         "table alone, in the document's language"},
        {"ar", R"({"table_number":"7"})", "زبون نقدي (طاولة 7)", "table alone"},
        {"en", R"({"source":"website","service_type":"delivery","customer_name":"Ali"})",
         "Ali (Website - Delivery)", "website delivery"},
        {"both", R"({"service_type":"pickup","payment_method_label":"نقدي / Cash"})",
         "نقدي / Cash (استلام) (Pickup)",
         "payment label stands in for the customer; each language its brackets"},
        {"en", R"({"payment_method":"knet"})", "knet", "payment method when there is no label"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(test::seenOnPaper(ReceiptLayout::orderTitle(parse(c.receipt), c.lang)), c.title) << c.why;
}

TEST(ReceiptLayoutTest, QuantitySumPrintsWholeOrTwoDecimals) {
    EXPECT_EQ(ReceiptLayout::quantitySum(parse(R"([{"quantity":1},{"quantity":"2"},"x"])")), "3");
    EXPECT_EQ(ReceiptLayout::quantitySum(parse(R"([{"quantity":1.5},{"quantity":1}])")), "2.50");
    EXPECT_EQ(ReceiptLayout::quantitySum(parse(R"([{"quantity":"n/a"}])")), "0");
}

TEST(ReceiptLayoutTest, PaidReceiptInOrder) {
    Json payload = test::receiptPayload("en");
    const QStringList lines =
        layoutTexts(ReceiptLayout::receiptLines(payload, payload["receipt_settings"], fakeWords));
    const QStringList expected = {
        "مقهى تارفيلو",
        "Welcome",
        "Kuwait City, Gulf Road",
        "Phone: +965 2222 3333",
        "Tax No.: TX-100200",
        "[rule]",
        "[order] A-042 | Cash (Pickup)",
        "[meta] Seller: سارة | 2025/03/01 | 9:05 PM",
        "No. | Item | Qty | Price | Total",
        "1 | Latte\n  + Oat milk\n  Note: extra hot | 2 | 1.250 KWD | 2.500 KWD",
        "2 | Zaatar croissant | 1 | 0.750 KWD | 0.750 KWD",
        "3 | Water | 3 | 0.150 KWD | 0.450 KWD",
        " |  | 6 |  | 3.700 KWD",
        "[rule]",
        "Subtotal | 3.700 KWD",
        "Net Payable | 3.700 KWD",
        "فقط 3.700 KWD لا غير",
        "Paid | 5.000 KWD",
        "Change | 1.300 KWD",
        "[rule]",
        "Cash | 3.700 KWD",
        "[rule]",
        "Thank you for your visit",
        "www.tarvelo.example",
    };
    EXPECT_EQ(lines, expected) << lines.join("\n").toStdString();
}

TEST(ReceiptLayoutTest, OpenOrderBillShowsTheBannerAndNoPayments) {
    Json payload = test::receiptPayload("ar");
    payload["receipt"]["provisional"] = true;
    payload["receipt"]["payments"] = Json::array();
    const QStringList lines = layoutTexts(ReceiptLayout::receiptLines(payload, payload["receipt_settings"]));
    EXPECT_TRUE(lines.contains("فاتورة معلقة — غير مدفوعة"));
    for (const QString& line : lines)
        EXPECT_FALSE(line.contains("المقبوض")) << line.toStdString();
}

TEST(ReceiptLayoutTest, PaymentRowFallsBackToTheMethodLabelWithoutTenderLines) {
    Json payload = test::receiptPayload("en");
    payload["receipt"]["payments"] = Json::array({"not a map"});
    payload["receipt"]["payment_method_label"] = "Cash";
    const QStringList lines = layoutTexts(ReceiptLayout::receiptLines(payload, payload["receipt_settings"]));
    EXPECT_TRUE(lines.contains("Payment | Cash")) << lines.join("\n").toStdString();
}

TEST(ReceiptLayoutTest, ZeroTotalsPrintNoRowsButNetPayableAlways) {
    Json payload = test::receiptPayload("en");
    for (const char* key : {"subtotal", "total", "paid", "change"})
        payload["receipt"]["totals"][key] = "0.000";
    const QStringList lines = layoutTexts(ReceiptLayout::receiptLines(payload, payload["receipt_settings"]));
    EXPECT_TRUE(lines.contains("Net Payable | 0.000 KWD"));
    for (const QString& line : lines) {
        EXPECT_FALSE(line.startsWith("Subtotal") || line.startsWith("Change")) << line.toStdString();
    }
}

TEST(ReceiptLayoutTest, ArabicDocumentSkipsAnEnglishOnlyHeader) {
    Json payload = test::receiptPayload("ar");
    payload["receipt_settings"].erase("header_ar");
    const QStringList lines = layoutTexts(ReceiptLayout::receiptLines(payload, payload["receipt_settings"]));
    EXPECT_FALSE(lines.contains("Welcome"));
}

TEST(ReceiptLayoutTest, DeliveryPrintsTheCustomerBlock) {
    Json payload = test::receiptPayload("both");
    payload["receipt"]["service_type"] = "delivery";
    payload["receipt"]["customer_phone"] = "+96555555555";
    const QStringList lines = layoutTexts(ReceiptLayout::receiptLines(payload, payload["receipt_settings"]));
    EXPECT_TRUE(lines.contains("بيانات العميل / Customer details"));
    EXPECT_TRUE(lines.contains("+96555555555 | هاتف العميل / Customer phone"));
}

// A reprint says it is a copy, and a voided or refunded sale says so, in the document's language.
TEST(ReceiptLayoutTest, ACopyAndAVoidOrRefundAreMarked) {
    const struct {
        const char* language;
        bool reprint;
        const char* status;
        const char* refunded;
        QStringList marks; // the lines between the header and the address, in order
        QString refundRow; // empty: no refund row
    } cases[] = {
        {"en", false, "paid", "0.000", {}, {}},
        {"en", true, "paid", "0.000", {"COPY"}, {}},
        {"en", true, "voided", "0.000", {"COPY", "VOIDED"}, {}},
        {"ar", true, "refunded", "3.700", {"نسخة", "فاتورة مسترجعة"}, "3.700 KWD | المبلغ المسترجع"},
        {"both",
         true,
         "partiallyRefunded",
         "1.000",
         {"نسخة / COPY", "فاتورة مسترجعة جزئياً / PARTLY REFUNDED"},
         "1.000 KWD | المبلغ المسترجع / Refunded"},
        {"en", false, "voided", "0.000", {"VOIDED"}, {}},
    };
    for (const auto& c : cases) {
        Json payload = test::receiptPayload(c.language);
        if (c.reprint) payload["reprint"] = true;
        payload["receipt"]["status"] = c.status;
        payload["receipt"]["refunded_amount"] = c.refunded;
        const QStringList lines =
            layoutTexts(ReceiptLayout::receiptLines(payload, payload["receipt_settings"]));
        const QString why =
            QStringLiteral("%1 %2 %3").arg(c.language, c.reprint ? "reprint" : "print", c.status);
        // The header lines are followed by the address line of the document's language.
        const qsizetype address =
            lines.indexOf(std::string(c.language) == "en" ? "Kuwait City, Gulf Road" : "الكويت، شارع الخليج");
        ASSERT_GE(address, c.marks.size() + 2) << why.toStdString();
        EXPECT_EQ(lines.mid(address - c.marks.size(), c.marks.size()), c.marks) << why.toStdString();
        const qsizetype refundRows = std::count_if(lines.begin(), lines.end(), [](const QString& line) {
            return line.contains(QStringLiteral("المبلغ المسترجع")) ||
                   line.startsWith(QStringLiteral("Refunded"));
        });
        EXPECT_EQ(refundRows, c.refundRow.isEmpty() ? 0 : 1) << why.toStdString();
        if (!c.refundRow.isEmpty())
            EXPECT_TRUE(lines.contains(c.refundRow)) << lines.join("\n").toStdString();
    }
}
