#include "shared/services/printing/layouts/kitchen_ticket_layout.h"
#include "shared/services/printing/layouts/shift_report_layout.h"
#include "shared/services/printing/rendering/thermal_receipt_rasterizer.h"

#include "support/async_test.h"
#include "support/esc_pos_stream_decoder.h"
#include "support/sample_print_payloads.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tpos;

namespace {

QString samplePath(const QString& name) {
    static QTemporaryDir scratch;
    return QDir(qEnvironmentVariable("TPOS_PRINT_SAMPLES_DIR", scratch.path())).filePath(name);
}

Json item(const char* ar, const char* en, Json quantity, Json modifiers = Json::array(),
          Json note = nullptr) {
    Json i = Json::object();
    i["name_ar"] = ar;
    i["name_en"] = en;
    i["quantity"] = std::move(quantity);
    i["modifiers"] = std::move(modifiers);
    i["note"] = std::move(note);
    return i;
}

Json modifier(const char* ar, const char* en) {
    Json m = Json::object();
    m["name_ar"] = ar;
    m["name_en"] = en;
    return m;
}

Json kitchenPayload(bool addition, Json items, Json reference = "26001-T001-00007") {
    Json ticket = Json::object();
    ticket["reference"] = std::move(reference);
    ticket["addition"] = addition;
    ticket["service_type"] = "dineIn";
    ticket["table_number"] = "12";
    ticket["created_at"] = "2026-12-14T15:30:00Z";
    ticket["items"] = std::move(items);
    Json payload = Json::object();
    payload["ticket"] = ticket;
    payload["receipt_settings"] = Json::object();
    return payload;
}

// Every text printed on a document, cell texts included, in order.
QStringList texts(const ReceiptLines& lines) {
    QStringList all;
    for (const ReceiptLine& line : lines) {
        if (!line.text.isEmpty()) all << test::seenOnPaper(line.text);
        for (const ReceiptCell& cell : line.cells)
            all << test::seenOnPaper(cell.text);
    }
    return all;
}

// The last row with a cell of that text.
const ReceiptLine* rowWith(const ReceiptLines& lines, const QString& text) {
    for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
        const ReceiptLine& line = *it;
        for (const ReceiptCell& cell : line.cells) {
            if (cell.text == text) return &line;
        }
    }
    return nullptr;
}

} // namespace

TEST(KitchenTicketLayoutTest, QuantitiesAndModifiersSayWhatChanged) {
    struct Case {
        const char* why;
        bool addition;
        int quantity;
        QString quantityText;
        QString modifierText;
    };
    const Case cases[] = {
        {"first ticket", false, 2, "2 ×", "+ Oat milk"},
        {"added on a change ticket", true, 2, "+2 ×", "+ Oat milk"},
        {"removed on a change ticket", true, -1, "-1 ×", "- Oat milk"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Json payload = kitchenPayload(c.addition,
                                      Json::array({item("لاتيه", "Latte", c.quantity,
                                                        Json::array({modifier("حليب شوفان", "Oat milk")}))}));
        payload["receipt_settings"]["kitchen_language"] = "en";
        payload["receipt_settings"]["language"] = "ar";
        const QStringList all = texts(KitchenTicketLayout::lines(payload, payload["receipt_settings"]));
        EXPECT_TRUE(all.contains(c.quantityText)) << all.join('|').toStdString();
        EXPECT_TRUE(all.contains(c.modifierText));
        EXPECT_TRUE(all.contains("Latte")) << "item names follow the kitchen language";
        EXPECT_TRUE(all.contains(c.addition ? "ORDER CHANGE" : "KITCHEN ORDER"));
        EXPECT_TRUE(all.contains("Table order"))
            << "the service in the kitchen's language, not the stored dineIn";
    }
}

TEST(KitchenTicketLayoutTest, ReferenceSizeTableAndTime) {
    const Json settings = Json::object();
    struct Case {
        Json reference;
        QString printed;
        double size;
    };
    for (const Case& c : {Case{"1234567890123456", "1234567890123456", 28},
                          Case{"12345678901234567", "12345678901234567", 20}, Case{nullptr, "-", 28}}) {
        const ReceiptLines lines =
            KitchenTicketLayout::lines(kitchenPayload(false, Json::array(), c.reference), settings);
        const ReceiptLine* row = rowWith(lines, c.printed);
        ASSERT_NE(row, nullptr) << c.printed.toStdString();
        for (const ReceiptCell& cell : row->cells) {
            if (cell.text == c.printed) {
                EXPECT_EQ(cell.size, c.size);
            }
        }
    }
    Json noTable = kitchenPayload(false, Json::array());
    noTable["ticket"].erase("table_number");
    noTable["ticket"].erase("created_at");
    const QStringList all = texts(KitchenTicketLayout::lines(noTable, settings));
    EXPECT_FALSE(all.contains(QStringLiteral("الطاولة")));
    EXPECT_TRUE(all.contains("-")) << "the time row always prints";
    EXPECT_EQ(KitchenTicketLayout::formatDate("not a date"), "not a date");
}

TEST(ShiftReportLayoutTest, PaymentTableTotalsAndReconciliation) {
    const Json payload = test::shiftReportPayload("en");
    const ReceiptLines lines = ShiftReportLayout::lines(payload, payload["receipt_settings"]);
    const QStringList all = texts(lines);
    EXPECT_TRUE(all.contains("12.500 KWD"));
    EXPECT_TRUE(all.contains("0.500 KWD"));
    EXPECT_TRUE(all.contains("knet")) << "the method when there is no label";
    const ReceiptLine* total = rowWith(lines, "13.000 KWD");
    ASSERT_NE(total, nullptr);
    EXPECT_TRUE(total->strongBorder);
    EXPECT_EQ(total->cells[0].text, "Total");
    // A split sale is a payment under each of its methods: the column counts payments, adds up to
    // its total, and a line says why that is more than the 9 orders.
    EXPECT_EQ(total->cells[1].text, "10") << "the rows' sum";
    EXPECT_TRUE(total->cells[0].bold);
    const ReceiptLine* head = rowWith(lines, "Method");
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->cells[1].text, "Payments");
    EXPECT_TRUE(all.contains("Orders paid with cash"));
    EXPECT_TRUE(all.contains("An order paid with more than one method is a payment under each of them."));
    Json unsplit = payload;
    unsplit["shift_report"]["order_count"] = 10;
    EXPECT_FALSE(texts(ShiftReportLayout::lines(unsplit, payload["receipt_settings"]))
                     .contains("An order paid with more than one method is a payment under each of them."))
        << "without a split sale nothing needs saying";
    EXPECT_TRUE(all.contains("14.000 - 1.000 discounts - 0.000 refunds = 13.000 net"));
    EXPECT_TRUE(all.contains("—")) << "the payload's dash for a missing time";
}

TEST(ShiftReportLayoutTest, BilingualTablesRunRightToLeft) {
    const Json payload = test::shiftReportPayload("both");
    const ReceiptLines lines = ShiftReportLayout::lines(payload, payload["receipt_settings"]);
    const ReceiptLine* total = rowWith(lines, "13.000 KWD");
    ASSERT_NE(total, nullptr);
    EXPECT_EQ(total->cells[0].text, "13.000 KWD") << "total on the left";
    EXPECT_EQ(total->cells[2].text, QStringLiteral("الإجمالي / Total"));
    EXPECT_TRUE(texts(lines).contains(QStringLiteral("تم إغلاق الوردية / SHIFT CLOSED")));
}

// Reference pictures: a kitchen change ticket and a shift report as the printer prints them.
TEST(PrintLayoutsTest, KitchenChangeTicketAndShiftReportPrint) {
    Json ticket = kitchenPayload(
        true,
        Json::array({item("لاتيه", "Latte", 2, Json::array({modifier("حليب شوفان", "Oat milk")}), "بدون سكر"),
                     item("كوكيز", "Cookie", -1, Json::array({modifier("شوكولاتة", "Chocolate")}))}));
    ticket["receipt_settings"]["kitchen_language"] = "both";
    const auto kitchen = test::DecodedEscPos::decode(
        await(ThermalReceiptRasterizer().buildEscPos("kitchen_ticket", ticket)).bytes);
    ASSERT_TRUE(kitchen.ok) << kitchen.error.toStdString();
    ASSERT_TRUE(kitchen.writePng(samplePath("kitchen_change_ticket.png")));

    const auto shift = test::DecodedEscPos::decode(
        await(ThermalReceiptRasterizer().buildEscPos("shift_report", test::shiftReportPayload("both")))
            .bytes);
    ASSERT_TRUE(shift.ok) << shift.error.toStdString();
    EXPECT_FALSE(shift.drawerPulse);
    ASSERT_TRUE(shift.writePng(samplePath("shift_report.png")));
}
