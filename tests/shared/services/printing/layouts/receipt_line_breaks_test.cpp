#include "shared/services/printing/layouts/receipt_line_builders.h"
#include "shared/services/printing/rendering/receipt_fonts.h"
#include "shared/services/printing/rendering/receipt_page_painter.h"
#include "shared/services/printing/rendering/thermal_receipt_rasterizer.h"

#include "support/bidi_layout.h"
#include "support/sample_print_payloads.h"

#include <QGlyphRun>
#include <QRegularExpression>
#include <QTextLayout>
#include <gtest/gtest.h>

using namespace tpos;

namespace {

// A receipt whose amounts reach three digits before the point, as a shop's dearer lines do.
Json dearReceipt(const char* language, const char* paper) {
    Json payload = test::receiptPayload(language);
    payload["receipt_settings"]["paper_size"] = paper;
    payload["receipt"]["items"].push_back(test::receiptItem(
        "صينية مشاوي مشكلة مع خبز", "Mixed grill platter with bread", 1, "112.250", "112.250"));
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
            const auto page =
                ReceiptPageGeometry::forWidth(ThermalReceiptRasterizer::rasterWidthForSettings(settings),
                                              ThermalReceiptRasterizer::fontScale(settings));
            const auto plans = ReceiptPagePainter::planTables(lines, page.contentWidth, page.scale);
            for (qsizetype i = 0; i < lines.size(); ++i) {
                const MeasuredReceiptLine measured = ReceiptPagePainter::measureLine(
                    lines[i], page, ThermalReceiptRasterizer::pageOptions("receipt", payload, settings),
                    plans[i]);
                double used = 0;
                for (qsizetype c = 0; c < lines[i].cells.size(); ++c) {
                    const QString text = lines[i].cells[c].text;
                    const QStringList printed = measured.cellTexts[c].lineTexts();
                    used += measured.cellWidths[c];
                    for (const QString& word : words(text)) {
                        const bool whole =
                            std::any_of(printed.begin(), printed.end(),
                                        [&](const QString& line) { return words(line).contains(word); });
                        EXPECT_TRUE(whole) << "\"" << word.toStdString()
                                           << "\" is split: " << printed.join(" | ").toStdString();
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

namespace {

// Where a punctuation mark belongs: the letter it is written against, in logical order (the letter
// before a colon, comma or closing bracket, the letter after an opening bracket); -1 when it stands
// beside no letter (a time's colon between digits, a bracket around a number).
qsizetype ownLetter(const QString& line, qsizetype mark) {
    const bool opening = line[mark] == u'(';
    for (qsizetype i = opening ? mark + 1 : mark - 1; i >= 0 && i < line.size(); i += opening ? 1 : -1) {
        const QChar c = line[i];
        if (c.category() == QChar::Other_Format) continue;
        return c.isLetter() ? i : -1;
    }
    return -1;
}

bool isIsolateStart(QChar c) {
    return c == QChar(0x2066) || c == QChar(0x2067) || c == QChar(0x2068);
}

// The direction an isolate starting at `start` takes: a first-strong isolate follows its first letter.
QChar resolvedIsolate(const QString& text, qsizetype start) {
    if (text[start] != QChar(0x2068)) return text[start];
    int depth = 0;
    for (qsizetype i = start + 1; i < text.size(); ++i) {
        const QChar c = text[i];
        if (isIsolateStart(c))
            ++depth;
        else if (c == QChar(0x2069) && depth-- == 0)
            break;
        else if (depth == 0 && c.isLetter())
            return holdsArabic(QString(c)) ? QChar(0x2067) : QChar(0x2066);
    }
    return QChar(0x2066);
}

// Each printed line with the isolates that lines before it left open opened again in front of it,
// in the direction each took, so that a line laid out alone reads as it did inside the whole text.
QStringList linesInContext(const QStringList& printed) {
    const QString whole = printed.join(QString());
    QStringList out;
    QString open; // the isolates open at the start of the current line
    qsizetype offset = 0;
    for (const QString& line : printed) {
        out << open + line;
        for (qsizetype i = 0; i < line.size(); ++i) {
            if (isIsolateStart(line[i]))
                open += resolvedIsolate(whole, offset + i);
            else if (line[i] == QChar(0x2069) && !open.isEmpty())
                open.chop(1);
        }
        offset += line.size();
    }
    return out;
}

// A printed line as the printer reads it: every bracket closes on the line it opened, and every
// colon, comma and bracket is drawn on its own word's side in that word's script (after a Latin word
// to its right, after an Arabic word to its left; an opening bracket before its word, on the other
// side).
void expectRunsKeepTheirPunctuation(const QStringList& printed, ReceiptDirection direction,
                                    const std::string& where) {
    for (const QString& line : linesInContext(printed)) {
        SCOPED_TRACE(where + ": \"" + line.toStdString() + "\"");
        EXPECT_EQ(line.count(u'('), line.count(u')')) << "a bracket pair is split over two lines";
        tpos::testing::LaidOutLine laid(
            line, direction == ReceiptDirection::rightToLeft ? Qt::RightToLeft : Qt::LeftToRight,
            ReceiptFonts::font(20, true));
        for (qsizetype i = 0; i < line.size(); ++i) {
            const QChar mark = line[i];
            if (mark != u':' && mark != u',' && mark != u'(' && mark != u')') continue;
            const qsizetype letter = ownLetter(line, i);
            if (letter < 0) continue;
            const bool arabic = holdsArabic(QString(line[letter]));
            const bool afterTheWord = mark != u'(';
            // Latin: what follows is drawn to the right; Arabic: to the left.
            const bool markRight = afterTheWord != arabic;
            EXPECT_TRUE(markRight ? laid.leftOf(letter, i) : laid.leftOf(i, letter))
                << "\"" << QString(mark).toStdString() << "\" at " << i << " is on the wrong side of \""
                << QString(line[letter]).toStdString() << "\"";
        }
    }
}

// Every text of a document as printed, line by line, with the direction it is laid out in.
void expectDocumentKeepsRuns(const QString& jobType, const Json& payload, const std::string& name) {
    const Json& settings = payload["receipt_settings"];
    const ReceiptLines lines = ThermalReceiptRasterizer().documentLines(jobType, payload, settings);
    const auto page =
        ReceiptPageGeometry::forWidth(ThermalReceiptRasterizer::rasterWidthForSettings(settings),
                                      ThermalReceiptRasterizer::fontScale(settings));
    const ReceiptPageOptions options = ThermalReceiptRasterizer::pageOptions(jobType, payload, settings);
    const auto plans = ReceiptPagePainter::planTables(lines, page.contentWidth, page.scale);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const ReceiptLine& line = lines[i];
        const MeasuredReceiptLine measured = ReceiptPagePainter::measureLine(line, page, options, plans[i]);
        if (measured.orderBox) {
            const ReceiptTextLayout& title = measured.orderBox->title;
            expectRunsKeepTheirPunctuation(title.lineTexts(), title.direction(), name + " order title");
            continue;
        }
        if (measured.metaBox) {
            const ReceiptTextLayout& seller = measured.metaBox->seller;
            expectRunsKeepTheirPunctuation(seller.lineTexts(), seller.direction(), name + " seller");
            continue;
        }
        if (measured.text)
            expectRunsKeepTheirPunctuation(measured.text->lineTexts(), measured.text->direction(),
                                           name + " line");
        for (const ReceiptTextLayout& cell : measured.cellTexts)
            expectRunsKeepTheirPunctuation(cell.lineTexts(), cell.direction(), name + " cell");
    }
}

Json lineBreakKitchenPayload(const char* language, const char* note) {
    Json item = test::receiptItem("شاورما دجاج", "Chicken shawarma", 2, "1.200", "2.400");
    Json garlic = Json::object();
    garlic["name_ar"] = "ثوم";
    garlic["name_en"] = "Garlic";
    item["modifiers"].push_back(garlic);
    item["note"] = note;
    Json ticket = Json::object();
    ticket["reference"] = "1-00004";
    ticket["addition"] = false;
    ticket["service_type"] = "takeaway";
    ticket["table_number"] = nullptr;
    ticket["created_at"] = "2026-12-14T15:30:00Z";
    ticket["items"] = Json::array({item});
    Json payload = Json::object();
    payload["ticket"] = ticket;
    payload["receipt_settings"] = Json::object({{"kitchen_language", language}, {"paper_size", "80mm"}});
    return payload;
}

} // namespace

// Mixed Arabic and English on paper: a bilingual order title, a table order, a website order for a
// named customer, and notes in the other script, on 58 and 80 mm paper. Each language's run keeps its
// own punctuation and brackets when a line wraps ("(Pickup" alone on a line, ":NOTE", "No onions, :ملاحظة)"
// and "(طلب طاولة - طاولة" / "4)" were the faults).
TEST(ReceiptLineBreaks, EachLanguageRunKeepsItsPunctuation) {
    ASSERT_TRUE(ReceiptFonts::usesThemeTypeface());
    struct Case {
        const char* what;
        const char* language;
        const char* service;
        const char* table;
        const char* source;
        const char* customer;
        const char* note;
    };
    const Case cases[] = {
        {"bilingual takeaway, cash customer", "both", "takeaway", nullptr, nullptr, nullptr, "extra hot"},
        {"Arabic table order 4", "ar", "dineIn", "4", nullptr, nullptr, "No onions, please"},
        {"English table order, Arabic note", "en", "dineIn", "4", nullptr, nullptr, "بدون بصل، لو سمحت"},
        {"bilingual website delivery, English customer", "both", "delivery", nullptr, "website", "Sara Ali",
         "Ring twice, please"},
        {"Arabic pickup, English customer", "ar", "pickup", nullptr, nullptr, "Sara Ali", "بدون ثلج"},
        {"bilingual table order, Arabic note", "both", "table", "12", nullptr, nullptr, "بدون سكر، حار"},
    };
    for (const char* paper : {"58mm", "80mm"}) {
        for (const Case& c : cases) {
            const std::string name = std::string(paper) + " " + c.what;
            Json payload = dearReceipt(c.language, paper);
            Json& receipt = payload["receipt"];
            receipt["service_type"] = c.service;
            receipt["table_number"] = c.table ? Json(c.table) : Json();
            receipt["source"] = c.source ? Json(c.source) : Json();
            receipt["customer_name"] = c.customer ? Json(c.customer) : Json();
            receipt["items"][0]["note"] = c.note;
            expectDocumentKeepsRuns(QStringLiteral("receipt"), payload, name);

            Json kitchen = lineBreakKitchenPayload(c.language, c.note);
            kitchen["receipt_settings"]["paper_size"] = paper;
            expectDocumentKeepsRuns(QStringLiteral("kitchen_ticket"), kitchen, name + " kitchen");
        }
    }
}

// A bilingual heading or sentence that does not fit on one line breaks between its languages: the
// shift report's "فاتورة إغلاق الوردية / SHIFT CLOSING REPORT" left "SHIFT" beside the Arabic and
// "CLOSING REPORT" alone below, and its figures line mixed both sentences' numbers on each line.
TEST(ReceiptLineBreaks, BilingualHeadingsBreakBetweenTheLanguages) {
    ASSERT_TRUE(ReceiptFonts::usesThemeTypeface());
    const auto scripts = [](const QString& line) {
        bool arabic = false;
        bool latin = false;
        for (const QChar c : line) {
            if (holdsArabic(QString(c)))
                arabic = true;
            else if (c.isLetter())
                latin = true;
        }
        return std::make_pair(arabic, latin);
    };
    Json openOrder = test::receiptPayload("both");
    openOrder["receipt"]["provisional"] = true;
    openOrder["receipt"]["service_type"] = "delivery";
    const std::pair<QString, Json> documents[] = {
        {QStringLiteral("shift_report"), test::shiftReportPayload("both")},
        {QStringLiteral("receipt"), openOrder},
        {QStringLiteral("kitchen_ticket"), lineBreakKitchenPayload("both", "extra hot")},
    };
    for (const char* paper : {"58mm", "80mm"}) {
        for (auto [type, payload] : documents) {
            payload["receipt_settings"]["paper_size"] = paper;
            const Json& settings = payload["receipt_settings"];
            const ReceiptLines lines = ThermalReceiptRasterizer().documentLines(type, payload, settings);
            const auto page =
                ReceiptPageGeometry::forWidth(ThermalReceiptRasterizer::rasterWidthForSettings(settings),
                                              ThermalReceiptRasterizer::fontScale(settings));
            for (const ReceiptLine& line : lines) {
                if (line.cells.size() || line.orderBox || line.metaBox || line.separator) continue;
                const auto [arabic, latin] = scripts(line.text);
                if (!arabic || !latin) continue;
                const MeasuredReceiptLine measured = ReceiptPagePainter::measureLine(
                    line, page, ThermalReceiptRasterizer::pageOptions(type, payload, settings));
                const QStringList printed = measured.text->lineTexts();
                if (printed.size() < 2) continue;
                for (const QString& part : printed) {
                    const auto [partArabic, partLatin] = scripts(part);
                    EXPECT_FALSE(partArabic && partLatin)
                        << paper << " " << type.toStdString() << ": \"" << part.toStdString() << "\" of \""
                        << printed.join(" | ").toStdString() << "\"";
                }
            }
        }
    }
}

// A modifier's "+" is part of its name: on narrow paper the name wraps with it, and no line of the
// item cell is a bare "+".
TEST(ReceiptLineBreaks, AModifiersPlusStaysWithItsName) {
    ASSERT_TRUE(ReceiptFonts::usesThemeTypeface());
    for (const char* paper : {"58mm", "80mm"}) {
        for (const char* language : {"en", "ar", "both"}) {
            SCOPED_TRACE(std::string(paper) + " " + language);
            Json payload = test::receiptPayload(language);
            payload["receipt_settings"]["paper_size"] = paper;
            Json item = test::receiptItem("شاي كرك", "Karak tea", 1, "0.350", "0.350");
            for (const auto& [ar, en] :
                 {std::pair{"حليب الشوفان", "Oat milk"},
                  std::pair{"كريمة مخفوقة إضافية", "Extra whipped cream topping"},
                  std::pair{"مارشملو", "Marshmallows"}, std::pair{"شراب الفراولة", "Strawberry syrup"}}) {
                Json modifier = Json::object();
                modifier["name_ar"] = ar;
                modifier["name_en"] = en;
                item["modifiers"].push_back(modifier);
            }
            payload["receipt"]["items"] = Json::array({item});
            const Json& settings = payload["receipt_settings"];
            const ReceiptLines lines = ThermalReceiptRasterizer().documentLines("receipt", payload, settings);
            const auto page =
                ReceiptPageGeometry::forWidth(ThermalReceiptRasterizer::rasterWidthForSettings(settings),
                                              ThermalReceiptRasterizer::fontScale(settings));
            const auto plans = ReceiptPagePainter::planTables(lines, page.contentWidth, page.scale);
            int plusLines = 0;
            for (qsizetype i = 0; i < lines.size(); ++i) {
                const MeasuredReceiptLine measured = ReceiptPagePainter::measureLine(
                    lines[i], page, ThermalReceiptRasterizer::pageOptions("receipt", payload, settings),
                    plans[i]);
                for (const ReceiptTextLayout& cell : measured.cellTexts) {
                    for (const QString& printed : cell.lineTexts()) {
                        if (!printed.contains(u'+')) continue;
                        ++plusLines;
                        EXPECT_GT(words(printed).size(), 1) << "a bare \"+\": " << printed.toStdString();
                    }
                }
            }
            EXPECT_GE(plusLines, 4) << "every modifier is printed";
        }
    }
}
