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

} // namespace

// The order box's title (customer and service), its label and the queue number each keep their own
// place inside the box, on narrow and wide paper, at the largest type, in every language: a title
// that does not fit beside the number wraps onto more lines and the box grows to hold them, so no
// text is drawn over another or over the box's edge.
TEST(ReceiptOrderBox, TitleLabelAndNumberNeverMeet) {
    ASSERT_TRUE(ReceiptFonts::usesThemeTypeface());
    const Json papers[] = {
        Json{{"paper_size", "58mm"}},
        Json{{"paper_size", "80mm"}},
        Json{{"paper_width_mm", 58}},
        Json{{"paper_width_mm", 80}},
        Json{{"paper_width_mm", 104}},
        Json{{"paper_size", "58mm"}, {"font_scale", 2.0}},
        Json{{"paper_size", "80mm"}, {"font_scale", 2.0}},
    };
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
    for (const Json& paper : papers) {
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
                int inkOutside = 0;
                for (int y = 0; y < picture.height(); ++y) {
                    for (int x = 0; x < picture.width(); ++x) {
                        if (!isInk(picture, x, y)) continue;
                        const bool inBox = x >= left - 1 && x <= left + page.contentWidth + 1 &&
                                           y >= top - 1 && y <= top + layout.height + 1;
                        if (!inBox) ++inkOutside;
                        const bool inStroke = y <= top + 3 || y >= top + layout.height - 3;
                        if (x >= bandFrom && x <= bandTo && !inStroke) ++inkInBand;
                    }
                }
                EXPECT_EQ(inkInBand, 0) << "ink between the title and the number";
                EXPECT_EQ(inkOutside, 0) << "ink outside the box";
            }
        }
    }
}
