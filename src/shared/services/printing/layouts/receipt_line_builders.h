#pragma once

#include "core/utils/json.h"
#include "shared/services/printing/layouts/receipt_line.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace tpos {

// The pieces every printed layout is made of: labels in the document language ("ar", "en" or
// "both", where a label reads Arabic / English), label/value rows, money rows, centred fields,
// headings, rules and the rows of the item table. Nothing here fails on missing values.
namespace ReceiptLineBuilders {

// A printed label in both languages: a row of the translation table's block of printed documents.
// Paper keeps its wording exactly; the document language picks what of it is printed.
struct PaperText {
    QString ar;
    QString en;
};
// The row `key` of the printed documents' block (a key that is not in it is a programming error).
PaperText paperText(const char* key);

// en for "en"; ar + " / " + en for "both"; ar otherwise.
QString label(const QString& lang, const QString& ar, const QString& en);
// label(), with the English part of a bilingual label and the punctuation that follows it kept
// together left to right ("رقم / No.", "الهاتف / Phone:"); for one language the label + punctuation.
QString bilingualLabel(const QString& lang, const QString& ar, const QString& en,
                       const QString& punctuation = QString());
// A value in the document language from cleaned candidates; none when nothing is present.
std::optional<QString> localizedValue(const QString& lang, const Json& ar, const Json& en,
                                      const Json& fallback);
// Wraps a text in a first-strong isolate so that a number keeps its order inside an Arabic line,
// and a run of the other script keeps its own punctuation on its own side.
QString isolate(const QString& text);
// A short run that a line break must not split: its spaces do not break and neither do its dashes
// and slashes ("(طلب طاولة - طاولة 4)", "ملاحظة / Note:").
QString keepTogether(const QString& text);
// A heading's text in the document language; for "both" each language's words are kept together, so
// a heading that does not fit breaks between the Arabic and the English ("فاتورة إغلاق الوردية /"
// over "SHIFT CLOSING REPORT"), never inside one of them.
QString headingLabel(const QString& lang, const QString& ar, const QString& en);
// A sentence in the document language; for "both" the Arabic over the English, each on its own line
// and in its own direction.
QString sentenceInLanguage(const QString& lang, const QString& ar, const QString& en);
// The direction a document's text runs in: left to right for "en", right to left otherwise.
ReceiptDirection documentDirection(const QString& lang);
// The order's service in the document language: "توصيل" / "Delivery", "طلب طاولة" / "Table order",
// "استلام" / "Pickup" for the known words, else the stored text; "ar" and "both" give the Arabic / English
// label, "en" the English one.
QString serviceLabel(const QString& lang, const QString& storedService);
// A note under an item: its label with the colon, then the note as its own island, so that an
// English note inside an Arabic line (or the other way round) keeps its words and punctuation.
QString noteLine(const QString& lang, const QString& arLabel, const QString& enLabel, const QString& note);
// True when the value reads as a decimal number of magnitude above 0.0001.
bool nonZero(const Json& value);
// The value's text ("0.000" when null) and the currency: " د.ك" for KWD shown as a symbol, else the code.
QString money(const Json& value, const Json& document, const Json& settings);

// One table cell.
ReceiptCell cell(const QString& text, double flex, bool bold, double size, ReceiptAlign align,
                 std::optional<ReceiptDirection> direction = std::nullopt);

// A plain line: bold, centred, line height 1.22.
ReceiptLine heading(const QString& text, double size, double topGap, double bottomGap);
ReceiptLine rule(double topGap, double bottomGap, bool dashed = false);

struct PairOptions {
    bool bold = false;
    bool bordered = false;
    bool strongBorder = false;
    double verticalPadding = 3;
    double topGap = 0;
    double bottomGap = 0;
    double labelFlex = 5.4;
    double valueFlex = 4.6;
    std::optional<ReceiptDirection> valueDirection;
};
// A two-cell row; the label sits on the right of Arabic and bilingual documents.
ReceiptLine pairLine(const QString& lang, const QString& label, const QString& value, double labelSize,
                     double valueSize, const PairOptions& options = {});

struct MoneyOptions {
    bool bold = false;
    double size = 17;
    bool bordered = false;
    double verticalPadding = 3;
    double topGap = 0;
    double bottomGap = 0;
};
ReceiptLine moneyLine(const QString& lang, const QString& ar, const QString& en, const Json& value,
                      const Json& document, const Json& settings, const MoneyOptions& options = {});

struct FieldOptions {
    bool bold = false;
    double size = 16;
    std::optional<ReceiptDirection> valueDirection;
};
// Adds a label/value row when the cleaned value is present.
void addPairField(ReceiptLines& lines, const QString& lang, const QString& ar, const QString& en,
                  const Json& value, const FieldOptions& options = {});
// Adds "label: value" centred, size 14, when the cleaned value is present.
void addCenteredField(ReceiptLines& lines, const QString& lang, const QString& ar, const QString& en,
                      const Json& value);
// Adds the Arabic and/or English line of a text pair, centred, as the document language asks.
void addLocalized(ReceiptLines& lines, const std::optional<QString>& ar, const std::optional<QString>& en,
                  const QString& lang, double size, bool bold = false);

// The name lines of one item, in the language of the setting "item_name_mode" ("auto": the document's).
QStringList itemNames(const Json& item, const Json& settings, const QString& lang);

// Local date YYYY/MM/DD of an ISO-8601 value; empty when it does not read.
QString formatDateOnly(const Json& value);
// Local time on the twelve-hour dial, "9:05 PM" in English and "9:05 م" otherwise; empty when unreadable.
QString formatTimeOnly(const Json& value, const QString& lang);

// The same, for a label of the printed documents' block.
inline QString label(const QString& lang, const PaperText& text) {
    return label(lang, text.ar, text.en);
}
inline QString bilingualLabel(const QString& lang, const PaperText& text,
                              const QString& punctuation = QString()) {
    return bilingualLabel(lang, text.ar, text.en, punctuation);
}
inline QString headingLabel(const QString& lang, const PaperText& text) {
    return headingLabel(lang, text.ar, text.en);
}
inline QString noteLine(const QString& lang, const PaperText& text, const QString& note) {
    return noteLine(lang, text.ar, text.en, note);
}
inline ReceiptLine moneyLine(const QString& lang, const PaperText& text, const Json& value,
                             const Json& document, const Json& settings, const MoneyOptions& options = {}) {
    return moneyLine(lang, text.ar, text.en, value, document, settings, options);
}
inline void addPairField(ReceiptLines& lines, const QString& lang, const PaperText& text, const Json& value,
                         const FieldOptions& options = {}) {
    addPairField(lines, lang, text.ar, text.en, value, options);
}
inline void addCenteredField(ReceiptLines& lines, const QString& lang, const PaperText& text,
                             const Json& value) {
    addCenteredField(lines, lang, text.ar, text.en, value);
}

// The item table: header, one row per item, and the summary row under quantity and total.
ReceiptLine itemHeader(const QString& lang);
ReceiptLine itemLine(const QString& lang, int number, const QString& names, const QString& quantity,
                     const QString& unitPrice, const QString& total);
ReceiptLine itemSummary(const QString& lang, const QString& count, const QString& total);

} // namespace ReceiptLineBuilders
} // namespace tpos
