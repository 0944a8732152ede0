#include "shared/services/printing/rendering/receipt_page_painter.h"

#include "shared/services/printing/rendering/receipt_fonts.h"
#include "shared/services/printing/rendering/thermal_receipt_rasterizer.h"

#include "support/sample_print_payloads.h"

#include <QImage>
#include <QRectF>
#include <gtest/gtest.h>

using namespace tpos;

namespace {

// A sale for `customer` with `service` from `source`, printed on `paper` (paper and type size).
Json orderBoxSale(const char* language, const Json& paper, const char* customer, const char* service,
                  const char* source, const char* queueNumber) {
    Json payload = test::receiptPayload(language);
    for (auto it = paper.begin(); it != paper.end(); ++it)
        payload["receipt_settings"][it.key()] = it.value();
    Json& receipt = payload["receipt"];
    receipt["customer_name"] = customer ? Json(customer) : Json(nullptr);
    receipt["service_type"] = service;
    receipt["queue_number"] = queueNumber;
    if (std::string(service) == "dineIn") receipt["table_number"] = "12";
    receipt["source"] = source;
    return payload;
}

// Where a text placed at `at` is drawn: its content box and its glyphs, which may reach beyond it.
QRectF drawnRect(const ReceiptTextLayout& text, QPointF at) {
    return QRectF(QPointF(), QSizeF(text.width(), text.height())).united(text.inkRect()).translated(at);
}

bool isInk(const QImage& page, int x, int y) {
    return qGray(page.pixel(x, y)) < 128;
}

// How many dots of ink lie outside `box` (with a dot to spare for the stroke's smoothing).
int inkOutside(const QImage& page, const QRectF& box) {
    const QRectF allowed = box.adjusted(-1, -1, 1, 1);
    int outside = 0;
    for (int y = 0; y < page.height(); ++y) {
        for (int x = 0; x < page.width(); ++x) {
            if (isInk(page, x, y) && !allowed.contains(QPointF(x, y))) ++outside;
        }
    }
    return outside;
}

// A sale rung up by `cashier` (none: the general seller) at `createdAt`, printed on `paper`.
Json sellerBoxSale(const char* language, const Json& paper, const char* cashier, const char* createdAt) {
    Json payload = test::receiptPayload(language);
    for (auto it = paper.begin(); it != paper.end(); ++it)
        payload["receipt_settings"][it.key()] = it.value();
    payload["receipt"]["cashier_name"] = cashier ? Json(cashier) : Json(nullptr);
    payload["receipt"]["created_at"] = createdAt ? Json(createdAt) : Json(nullptr);
    return payload;
}

// The papers every box is checked on: 58 and 80 mm by size and by width, the widest head, and the
// largest type on both usual papers.
const Json& boxPapers(std::size_t index) {
    static const Json papers[] = {
        Json{{"paper_size", "58mm"}},
        Json{{"paper_size", "80mm"}},
        Json{{"paper_width_mm", 58}},
        Json{{"paper_width_mm", 80}},
        Json{{"paper_width_mm", 104}},
        Json{{"paper_size", "58mm"}, {"font_scale", 2.0}},
        Json{{"paper_size", "80mm"}, {"font_scale", 2.0}},
    };
    return papers[index];
}
constexpr std::size_t boxPaperCount = 7;

} // namespace

// The order box's title (customer and service), its label and the queue number each keep their own
// place inside the box, on narrow and wide paper, at the largest type, in every language: a title
// that does not fit beside the number wraps onto more lines and the box grows to hold them, so no
// text is drawn over another or over the box's edge.
TEST(ReceiptOrderBox, TitleLabelAndNumberNeverMeet) {
    ASSERT_TRUE(ReceiptFonts::usesThemeTypeface());
    struct Sale {
        const char* customer;
        const char* service;
        const char* source;
        const char* queueNumber;
    };
    const Sale sales[] = {
        {"Salem", "delivery", "pos", "26001-T001-00001"},
        {"Salem", "takeaway", "pos", "A-042"},
        {"Abdulrahman Mohammed Al-Qahtani", "delivery", "website", "26001-T001-00042"},
        {"عبدالرحمن محمد عبدالله القحطاني", "dineIn", "pos", "26001-T001-00042"},
        {"Abdulrahmanmohammedalqahtani", "takeaway", "pos", "26001-T001-00042"},
        {nullptr, "Catering for the office party on the second floor", "pos", "26001-T001-00042"},
        {"Sara", "pickup", "website", "26001-T001-000000123456"},
    };
    for (std::size_t p = 0; p < boxPaperCount; ++p) {
        const Json& paper = boxPapers(p);
        for (const char* language : {"ar", "en", "both"}) {
            for (const Sale& sale : sales) {
                SCOPED_TRACE(paper.dump() + " " + language + " " + (sale.customer ? sale.customer : "-") +
                             " / " + sale.service + " / " + sale.queueNumber);
                const Json payload =
                    orderBoxSale(language, paper, sale.customer, sale.service, sale.source, sale.queueNumber);
                const Json& settings = payload["receipt_settings"];
                ReceiptLines lines = ThermalReceiptRasterizer().documentLines("receipt", payload, settings);
                const auto box = std::find_if(lines.begin(), lines.end(),
                                              [](const ReceiptLine& line) { return line.orderBox; });
                ASSERT_NE(box, lines.end());
                const ReceiptLine line = *box;
                const ReceiptPageOptions options =
                    ThermalReceiptRasterizer::pageOptions("receipt", payload, settings);
                const auto page = ReceiptPageGeometry::forWidth(options.width, options.fontScale);
                const ReceiptOrderBoxLayout layout = ReceiptPagePainter::orderBoxLayout(line, page, options);

                const QRectF title = drawnRect(layout.title, layout.titleAt);
                const QRectF label = drawnRect(layout.label, layout.labelAt);
                const QRectF number = drawnRect(layout.number, layout.numberAt);
                EXPECT_FALSE(title.intersects(label)) << "title over the label";
                EXPECT_FALSE(title.intersects(number)) << "title over the number";
                EXPECT_FALSE(label.intersects(number)) << "label over the number";
                // Inside the box's stroke of 2 dots, with a dot to spare.
                const QRectF inside(2, 2, page.contentWidth - 4, layout.height - 4);
                for (const QRectF& text : {title, label, number})
                    EXPECT_TRUE(inside.contains(text)) << "a text reaches the box's edge";

                // As drawn: between the title and the label and number a band of white runs from the
                // box's top to its bottom, and no ink lies outside the box.
                const QImage picture = ReceiptPagePainter::paint({line}, QImage(), options);
                ASSERT_FALSE(picture.isNull());
                const double left = page.margin;
                const double top = page.margin + line.topGap;
                const int bandFrom = int(std::ceil(left + title.right())) + 1;
                const int bandTo = int(std::floor(left + std::min(label.left(), number.left()))) - 1;
                EXPECT_LT(bandFrom, bandTo) << "no room between the title and the number";
                int inkInBand = 0;
                for (int y = 0; y < picture.height(); ++y) {
                    for (int x = 0; x < picture.width(); ++x) {
                        const bool inStroke = y <= top + 3 || y >= top + layout.height - 3;
                        if (x >= bandFrom && x <= bandTo && !inStroke && isInk(picture, x, y)) ++inkInBand;
                    }
                }
                EXPECT_EQ(inkInBand, 0) << "ink between the title and the number";
                EXPECT_EQ(inkOutside(picture, QRectF(left, top, page.contentWidth, layout.height)), 0)
                    << "ink outside the box";
            }
        }
    }
}

// The seller, date and time each keep their own column of the seller box, on narrow and wide paper,
// at the largest type, in every language, for long cashier names (Arabic, English, one word longer
// than the column) and the longest date and time the receipt prints: a text that does not fit its
// column on one line wraps, and the box grows to hold the tallest, so no text is drawn over another,
// over a column's rule or over the box's edge.
TEST(ReceiptSellerBox, SellerDateAndTimeKeepTheirColumns) {
    ASSERT_TRUE(ReceiptFonts::usesThemeTypeface());
    struct Sale {
        const char* cashier;
        const char* createdAt;
    };
    const Sale sales[] = {
        {"سارة", "2025-03-01T21:05:00"},
        {nullptr, "2025-12-31T12:59:00"},
        {"عبدالرحمن محمد عبدالله القحطاني", "2025-12-31T23:59:00"},
        {"Abdulrahman Mohammed Al-Qahtani", "2025-11-28T10:45:00"},
        {"Abdulrahmanmohammedalqahtani", "2025-01-01T00:30:00"},
        {"سارة Sara", nullptr},
    };
    for (std::size_t p = 0; p < boxPaperCount; ++p) {
        const Json& paper = boxPapers(p);
        for (const char* language : {"ar", "en", "both"}) {
            for (const Sale& sale : sales) {
                SCOPED_TRACE(paper.dump() + " " + language + " " + (sale.cashier ? sale.cashier : "-") +
                             " / " + (sale.createdAt ? sale.createdAt : "-"));
                const Json payload = sellerBoxSale(language, paper, sale.cashier, sale.createdAt);
                const Json& settings = payload["receipt_settings"];
                ReceiptLines lines = ThermalReceiptRasterizer().documentLines("receipt", payload, settings);
                const auto box = std::find_if(lines.begin(), lines.end(),
                                              [](const ReceiptLine& line) { return line.metaBox; });
                ASSERT_NE(box, lines.end());
                const ReceiptLine line = *box;
                const ReceiptPageOptions options =
                    ThermalReceiptRasterizer::pageOptions("receipt", payload, settings);
                const auto page = ReceiptPageGeometry::forWidth(options.width, options.fontScale);
                const ReceiptMetaBoxLayout layout = ReceiptPagePainter::metaBoxLayout(line, page, options);

                const QRectF seller = drawnRect(layout.seller, layout.sellerAt);
                const QRectF date = drawnRect(layout.date, layout.dateAt);
                const QRectF time = drawnRect(layout.time, layout.timeAt);
                EXPECT_FALSE(seller.intersects(date)) << "seller over the date";
                EXPECT_FALSE(date.intersects(time)) << "date over the time";
                EXPECT_FALSE(seller.intersects(time)) << "seller over the time";
                // Seller right, date in the middle, time left; each inside the strokes of 1.5 dots
                // around its column, with a dot to spare.
                // A receipt without a time prints nothing there.
                const auto keepsColumn = [&](int index, const QRectF& text) {
                    const QRectF column(layout.column * index + 2, 2, layout.column - 4, layout.height - 4);
                    return text.width() <= 0 || column.contains(text);
                };
                EXPECT_TRUE(keepsColumn(2, seller)) << "the seller leaves its column";
                EXPECT_TRUE(keepsColumn(1, date)) << "the date leaves its column";
                EXPECT_TRUE(keepsColumn(0, time)) << "the time leaves its column";

                const QImage picture = ReceiptPagePainter::paint({line}, QImage(), options);
                ASSERT_FALSE(picture.isNull());
                const QRectF drawnBox(page.margin, page.margin + line.topGap, page.contentWidth,
                                      layout.height);
                EXPECT_EQ(inkOutside(picture, drawnBox), 0) << "ink outside the box";
            }
        }
    }
}

// The rows of the item table and of the totals, with long item names in both scripts and one word
// wider than the names column, on every paper and in every language: each cell's text stays clear
// of its neighbours and of the column rules, and a bordered row (the item table, "Net Payable")
// holds its texts' glyphs inside its border.
TEST(ReceiptTableRows, CellTextsKeepTheirCells) {
    ASSERT_TRUE(ReceiptFonts::usesThemeTypeface());
    for (std::size_t p = 0; p < boxPaperCount; ++p) {
        const Json& paper = boxPapers(p);
        for (const char* language : {"ar", "en", "both"}) {
            Json payload = sellerBoxSale(language, paper, "سارة", "2025-03-01T21:05:00");
            Json& receipt = payload["receipt"];
            receipt["items"].push_back(test::receiptItem("صينية مشاوي مشكلة مع خبز وسلطة",
                                                         "Mixed grill platter with bread and salad", 1,
                                                         "112.250", "112.250"));
            receipt["items"].push_back(
                test::receiptItem("كباب", "Supercalifragilisticexpialidocious", 12, "1.000", "12.000"));
            receipt["totals"]["discount"] = "1.000";
            receipt["totals"]["total"] = "127.700";
            const Json& settings = payload["receipt_settings"];
            const ReceiptLines lines = ThermalReceiptRasterizer().documentLines("receipt", payload, settings);
            const ReceiptPageOptions options =
                ThermalReceiptRasterizer::pageOptions("receipt", payload, settings);
            const auto page = ReceiptPageGeometry::forWidth(options.width, options.fontScale);
            const auto plans = ReceiptPagePainter::planTables(lines, page.contentWidth, page.scale);
            int rows = 0;
            for (qsizetype i = 0; i < lines.size(); ++i) {
                const ReceiptLine& line = lines[i];
                const MeasuredReceiptLine row =
                    ReceiptPagePainter::measureLine(line, page, options, plans[i]);
                if (row.cellTexts.isEmpty()) continue;
                ++rows;
                SCOPED_TRACE(paper.dump() + " " + language + " row " + std::to_string(i) + ": " +
                             test::seenOnPaper(line.cells.first().text + " | " + line.cells.last().text)
                                 .toStdString());
                QList<QRectF> texts;
                double left = 0;
                for (qsizetype c = 0; c < line.cells.size(); ++c) {
                    const double width = row.cellWidths[c];
                    const QRectF text = drawnRect(row.cellTexts[c], row.cellTextAt[c]);
                    left += width;
                    if (line.cells[c].text.trimmed().isEmpty()) continue;
                    // Two dots from the rules and the border (the strong border is 2.4 dots wide).
                    EXPECT_GE(text.left(), left - width + 2) << "cell " << c << " over its left rule";
                    EXPECT_LE(text.right(), left - 2) << "cell " << c << " over its right rule";
                    if (line.bordered) {
                        EXPECT_GE(text.top(), 2) << "cell " << c << " over the border above";
                        EXPECT_LE(text.bottom(), row.height - 2) << "cell " << c << " over the border below";
                    }
                    for (const QRectF& other : texts)
                        EXPECT_FALSE(other.intersects(text)) << "cell " << c << " over another";
                    texts.append(text);
                }
            }
            EXPECT_GE(rows, 9) << "the item table and the totals";
        }
    }
}
