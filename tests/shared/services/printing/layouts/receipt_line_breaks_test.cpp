#include "shared/services/printing/layouts/receipt_line_builders.h"
#include "shared/services/printing/rendering/receipt_fonts.h"
#include "shared/services/printing/rendering/receipt_page_painter.h"
#include "shared/services/printing/rendering/thermal_receipt_rasterizer.h"

#include "support/sample_print_payloads.h"

#include <QRegularExpression>
#include <QGlyphRun>
#include <QTextLayout>
#include <gtest/gtest.h>

using namespace tpos;

namespace {

// A receipt whose amounts reach three digits before the point, as a shop's dearer lines do.
Json dearReceipt(const char* language, const char* paper) {
    Json payload = test::receiptPayload(language);
    payload["receipt_settings"]["paper_size"] = paper;
    payload["receipt"]["items"].push_back(
        test::receiptItem("صينية مشاوي مشكلة مع خبز", "Mixed grill platter with bread", 1, "112.250", "112.250"));
    payload["receipt"]["totals"]["subtotal"] = "115.950";
    payload["receipt"]["totals"]["total"] = "115.950";
    return payload;
}

QStringList words(const QString& text) {
    static const QRegularExpression blanks(QStringLiteral("[\\s\\x{00A0}\\x{2028}]+"));
    QString plain = text;
    plain.remove(QChar(0x2066)).remove(QChar(0x2067)).remove(QChar(0x2068)).remove(QChar(0x2069));
    return plain.split(blanks, Qt::SkipEmptyParts);
}

} // namespace

// On 58 and 80 mm paper, in the Cairo typeface, in every language: no word and no number of a table
// cell is split over two lines, an amount stays on one line with its currency, and the item name
// is the column that wraps.
TEST(ReceiptLineBreaks, NumbersAmountsAndWordsNeverBreak) {
    ASSERT_TRUE(ReceiptFonts::usesThemeTypeface());
    for (const char* paper : {"58mm", "80mm"}) {
        for (const char* language : {"ar", "en", "both"}) {
            SCOPED_TRACE(std::string(paper) + " " + language);
            const Json payload = dearReceipt(language, paper);
            const Json& settings = payload["receipt_settings"];
            const ReceiptLines lines = ThermalReceiptRasterizer().documentLines("receipt", payload, settings);
            const auto page = ReceiptPageGeometry::forWidth(ThermalReceiptRasterizer::rasterWidthForSettings(settings),
                                                            ThermalReceiptRasterizer::fontScale(settings));
            const auto plans = ReceiptPagePainter::planTables(lines, page.contentWidth, page.scale);
            for (qsizetype i = 0; i < lines.size(); ++i) {
                const MeasuredReceiptLine measured =
                    ReceiptPagePainter::measureLine(lines[i], page.contentWidth, page.scale, page.textGap, plans[i]);
                double used = 0;
                for (qsizetype c = 0; c < lines[i].cells.size(); ++c) {
                    const QString text = lines[i].cells[c].text;
                    const QStringList printed = measured.cellTexts[c].lineTexts();
                    used += measured.cellWidths[c];
                    for (const QString& word : words(text)) {
                        const bool whole = std::any_of(printed.begin(), printed.end(), [&](const QString& line) {
                            return words(line).contains(word);
                        });
                        EXPECT_TRUE(whole) << "\"" << word.toStdString() << "\" is split: "
                                           << printed.join(" | ").toStdString();
                    }
                    if (isNumberUnit(text))
                        EXPECT_EQ(printed.size(), text.count(u'\n') + 1) << text.toStdString();
                }
                EXPECT_LE(used, page.contentWidth + 0.5) << "the columns fit the paper";
            }
        }
    }
}

// A bilingual label keeps each language's punctuation on its own side: "No." reads with its point
// right of "No", and "Phone:" with its colon right of "Phone", inside the right-to-left line.
TEST(ReceiptLineBreaks, BilingualPunctuationStaysWithItsLanguage) {
    // Where the glyph of one character is drawn in a right-to-left line.
    const auto xOf = [](const QString& text, qsizetype index) {
        QTextLayout layout(text);
        QTextOption option;
        option.setTextDirection(Qt::RightToLeft);
        layout.setTextOption(option);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        line.setLineWidth(2000);
        layout.endLayout();
        const QList<QGlyphRun> runs = layout.glyphRuns(int(index), 1);
        return runs.isEmpty() ? -1.0 : runs.first().boundingRect().center().x();
    };
    const ReceiptLine header = ReceiptLineBuilders::itemHeader(QStringLiteral("both"));
    const QString number = header.cells.last().text; // reversed for right-to-left reading
    ASSERT_TRUE(number.contains(QStringLiteral("No.")));
    const qsizetype point = number.indexOf(QStringLiteral("No.")) + 2;
    EXPECT_GT(xOf(number, point), xOf(number, point - 1)) << "the point sits right of \"No\"";

    ReceiptLines lines;
    ReceiptLineBuilders::addCenteredField(lines, QStringLiteral("both"), QStringLiteral("الهاتف"),
                                          QStringLiteral("Phone"), Json("+965 2222 3333"));
    ASSERT_EQ(lines.size(), 1);
    const QString phone = lines[0].text;
    const qsizetype colon = phone.indexOf(QStringLiteral("Phone")) + 5;
    ASSERT_EQ(phone[colon], u':');
    EXPECT_GT(xOf(phone, colon), xOf(phone, colon - 1)) << "the colon sits right of \"Phone\"";
}
