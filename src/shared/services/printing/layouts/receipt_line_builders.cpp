#include "shared/services/printing/layouts/receipt_line_builders.h"

#include "core/localization/translation_table.h"
#include "core/localization/ui_language.h"
#include "core/money/fils_arithmetic.h"
#include "core/utils/utc_time.h"
#include "shared/services/printing/documents/receipt_values.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

namespace tpos::ReceiptLineBuilders {
namespace {

using namespace ReceiptValues;

const QString en = QStringLiteral("en");
const QString both = QStringLiteral("both");

constexpr double numberFlex = 0.6;
constexpr double namesFlex = 4;
constexpr double quantityFlex = 1.2;
constexpr double priceFlex = 1.8;
constexpr double totalFlex = 1.8;

// The five item-table columns in reading order: number first in English, total first otherwise.
ReceiptLine itemRow(const QString& lang, QList<ReceiptCell> cells) {
    if (lang != en) std::reverse(cells.begin(), cells.end());
    ReceiptLine line;
    line.cells = std::move(cells);
    line.bordered = true;
    line.columnDividers = true;
    line.verticalPadding = 6;
    line.cellInset = 4;
    return line;
}

std::optional<QDateTime> localTime(const Json& value) {
    const QString raw = text(value).trimmed();
    if (raw.isEmpty()) return std::nullopt;
    const auto time = UtcTime::parse(raw);
    if (!time) return std::nullopt;
    return time->toLocal();
}

constexpr auto ltr = ReceiptDirection::leftToRight;
constexpr auto rtl = ReceiptDirection::rightToLeft;

} // namespace

ReceiptCell cell(const QString& text, double flex, bool bold, double size, ReceiptAlign align,
                 std::optional<ReceiptDirection> direction) {
    ReceiptCell result;
    result.text = text;
    result.flex = flex;
    result.bold = bold;
    result.size = size;
    result.align = align;
    result.direction = direction;
    return result;
}

PaperText paperText(const char* key) {
    return {TranslationTable::screenText(key, QString::fromLatin1(UiLanguage::arabic)),
            TranslationTable::screenText(key, QString::fromLatin1(UiLanguage::english))};
}

QString label(const QString& lang, const QString& ar, const QString& english) {
    if (lang == en) return english;
    if (lang == both) return ar + QStringLiteral(" / ") + english;
    return ar;
}

QString bilingualLabel(const QString& lang, const QString& ar, const QString& english,
                       const QString& punctuation) {
    if (lang == en) return english + punctuation;
    // The English part, with its punctuation, is set apart so that the right-to-left line keeps the
    // point or colon right of the English word instead of moving it to the far side.
    if (lang == both)
        return ar + QStringLiteral(" / ") + QChar(0x2066) + english + punctuation + QChar(0x2069);
    return ar + punctuation;
}

std::optional<QString> localizedValue(const QString& lang, const Json& arValue, const Json& enValue,
                                      const Json& fallbackValue) {
    const auto ar = cleaned(arValue);
    const auto english = cleaned(enValue);
    const auto fallback = cleaned(fallbackValue);
    if (lang == en) return english ? english : ar ? ar : fallback;
    if (lang == both) {
        QStringList parts;
        if (ar) parts.append(*ar);
        if (english && english != ar) parts.append(*english);
        if (parts.isEmpty() && fallback) parts.append(*fallback);
        if (parts.isEmpty()) return std::nullopt;
        return parts.join(QStringLiteral(" / "));
    }
    return ar ? ar : english ? english : fallback;
}

QString isolate(const QString& text) {
    return QChar(0x2068) + text + QChar(0x2069);
}

QString keepTogether(const QString& text) {
    QString kept;
    kept.reserve(text.size() * 2);
    for (const QChar c : text) {
        if (c == u' ') {
            kept += QChar::Nbsp;
        } else if (c == u'-' || c == u'/') {
            // A break is allowed after a dash or slash even before a no-break space; the word
            // joiners take that chance away.
            kept += QChar(0x2060);
            kept += c;
            kept += QChar(0x2060);
        } else {
            kept += c;
        }
    }
    return kept;
}

QString headingLabel(const QString& lang, const QString& ar, const QString& english) {
    if (lang != both) return label(lang, ar, english);
    return keepTogether(ar) + QStringLiteral(" / ") + isolate(keepTogether(english));
}

QString sentenceInLanguage(const QString& lang, const QString& ar, const QString& english) {
    if (lang != both) return label(lang, ar, english);
    return isolate(ar) + QLatin1Char('\n') + isolate(english);
}

ReceiptDirection documentDirection(const QString& lang) {
    return lang == en ? ltr : rtl;
}

QString serviceLabel(const QString& lang, const QString& storedService) {
    const QString service = storedService.trimmed();
    const QString key = service.toLower();
    if (key == QLatin1String("delivery")) return label(lang, paperText("paperDelivery"));
    if (key == QLatin1String("dinein") || key == QLatin1String("dine_in") || key == QLatin1String("table"))
        return label(lang, paperText("paperTableOrder"));
    if (key == QLatin1String("takeaway") || key == QLatin1String("pickup"))
        return label(lang, paperText("paperPickup"));
    return service;
}

QString noteLine(const QString& lang, const QString& arLabel, const QString& enLabel, const QString& note) {
    return keepTogether(bilingualLabel(lang, arLabel, enLabel, QStringLiteral(":"))) + QLatin1Char(' ') +
           isolate(note);
}

bool nonZero(const Json& value) {
    bool ok = false;
    const double number = text(value).trimmed().toDouble(&ok);
    return ok && std::isfinite(number) && std::abs(number) > 0.0001;
}

QString money(const Json& value, const Json& document, const Json& settings) {
    const QString amount = value.is_null() ? QStringLiteral("0.000") : text(value);
    if (amount == FilsArithmetic::outOfRangeText) return amount; // no currency after the dash
    const Json& code = member(document, "currency_code");
    const QString currency = code.is_null() ? QStringLiteral("KWD") : text(code);
    if (text(member(settings, "currency_display")) == QLatin1String("symbol") &&
        currency == QLatin1String("KWD")) {
        return amount + QStringLiteral(" د.ك");
    }
    return amount + QLatin1Char(' ') + currency;
}

ReceiptLine heading(const QString& text, double size, double topGap, double bottomGap) {
    ReceiptLine line;
    line.text = text;
    line.bold = true;
    line.size = size;
    line.align = ReceiptAlign::center;
    line.lineHeight = 1.22;
    line.topGap = topGap;
    line.bottomGap = bottomGap;
    return line;
}

ReceiptLine rule(double topGap, double bottomGap, bool dashed) {
    ReceiptLine line;
    line.separator = true;
    line.dashed = dashed;
    line.topGap = topGap;
    line.bottomGap = bottomGap;
    return line;
}

ReceiptLine pairLine(const QString& lang, const QString& labelText, const QString& value, double labelSize,
                     double valueSize, const PairOptions& options) {
    const bool english = lang == en;
    const ReceiptCell labelCell =
        cell(labelText, options.labelFlex, options.bold, labelSize, ReceiptAlign::start, english ? ltr : rtl);
    const ReceiptCell valueCell = cell(value, options.valueFlex, options.bold, valueSize,
                                       english ? ReceiptAlign::end : ReceiptAlign::start,
                                       options.valueDirection.value_or(receiptTextDirection(value)));
    ReceiptLine line;
    line.cells =
        english ? QList<ReceiptCell>{labelCell, valueCell} : QList<ReceiptCell>{valueCell, labelCell};
    line.bordered = options.bordered;
    line.strongBorder = options.strongBorder;
    line.verticalPadding = options.verticalPadding;
    line.cellInset = 4;
    line.topGap = options.topGap;
    line.bottomGap = options.bottomGap;
    return line;
}

ReceiptLine moneyLine(const QString& lang, const QString& ar, const QString& english, const Json& value,
                      const Json& document, const Json& settings, const MoneyOptions& options) {
    PairOptions pair;
    pair.bold = options.bold;
    pair.bordered = options.bordered;
    pair.strongBorder = options.bordered;
    pair.verticalPadding = options.verticalPadding;
    pair.topGap = options.topGap;
    pair.bottomGap = options.bottomGap;
    pair.valueDirection = ltr;
    return pairLine(lang, label(lang, ar, english), money(value, document, settings), options.size,
                    options.size, pair);
}

void addPairField(ReceiptLines& lines, const QString& lang, const QString& ar, const QString& english,
                  const Json& value, const FieldOptions& options) {
    const auto present = cleaned(value);
    if (!present) return;
    PairOptions pair;
    pair.bold = options.bold;
    pair.valueDirection = options.valueDirection;
    lines.append(pairLine(lang, label(lang, ar, english), *present, options.size, options.size, pair));
}

void addCenteredField(ReceiptLines& lines, const QString& lang, const QString& ar, const QString& english,
                      const Json& value) {
    const auto present = cleaned(value);
    if (!present) return;
    ReceiptLine line =
        heading(bilingualLabel(lang, ar, english, QStringLiteral(":")) + QLatin1Char(' ') + isolate(*present),
                14, 0, 0);
    line.bold = false;
    lines.append(line);
}

void addLocalized(ReceiptLines& lines, const std::optional<QString>& ar,
                  const std::optional<QString>& english, const QString& lang, double size, bool bold) {
    const auto add = [&](const QString& text, ReceiptDirection direction) {
        ReceiptLine line = heading(text, size, 0, 0);
        line.bold = bold;
        line.direction = direction;
        lines.append(line);
    };
    if (lang == en) {
        if (english) add(*english, ltr);
    } else if (lang == both) {
        if (ar) add(*ar, rtl);
        if (english && english != ar) add(*english, ltr);
    } else if (ar) {
        add(*ar, rtl);
    }
}

QStringList itemNames(const Json& item, const Json& settings, const QString& lang) {
    const Json& mode = member(settings, "item_name_mode");
    const QString modeText = mode.is_null() ? QStringLiteral("auto") : text(mode);
    const QString nameLang = modeText == QLatin1String("auto") ? lang : language(mode);
    const auto ar = cleaned(member(item, "name_ar"));
    const auto english = cleaned(member(item, "name_en"));
    const QString fallback = cleaned(member(item, "name")).value_or(QStringLiteral("-"));
    if (nameLang == both) {
        QStringList names;
        if (ar) names.append(*ar);
        if (english && english != ar) names.append(*english);
        if (names.isEmpty()) names.append(fallback);
        return names;
    }
    if (nameLang == en) return {english ? *english : ar ? *ar : fallback};
    return {ar ? *ar : english ? *english : fallback};
}

QString formatDateOnly(const Json& value) {
    const auto local = localTime(value);
    if (!local) return {};
    return local->toString(QStringLiteral("yyyy/MM/dd"));
}

QString formatTimeOnly(const Json& value, const QString& lang) {
    const auto local = localTime(value);
    if (!local) return {};
    const int hour = local->time().hour();
    const int dial = hour % 12 == 0 ? 12 : hour % 12;
    const bool morning = hour < 12;
    const QString suffix = lang == en ? (morning ? QStringLiteral("AM") : QStringLiteral("PM"))
                                      : (morning ? QStringLiteral("ص") : QStringLiteral("م"));
    return QStringLiteral("%1:%2 %3")
        .arg(dial)
        .arg(local->time().minute(), 2, 10, QLatin1Char('0'))
        .arg(suffix);
}

ReceiptLine itemHeader(const QString& lang) {
    const auto pick = [&](const PaperText& text) { return bilingualLabel(lang, text.ar, text.en); };
    if (lang == en) {
        return itemRow(
            lang,
            {cell(pick(paperText("paperItemNumber")), numberFlex, true, 14, ReceiptAlign::center),
             cell(pick(paperText("paperItemName")), namesFlex, true, 14, ReceiptAlign::start),
             cell(pick(paperText("paperItemQuantity")), quantityFlex, true, 14, ReceiptAlign::center, ltr),
             cell(pick(paperText("paperItemPrice")), priceFlex, true, 14, ReceiptAlign::end, ltr),
             cell(pick(paperText("paperItemTotal")), totalFlex, true, 14, ReceiptAlign::end, ltr)});
    }
    return itemRow(
        lang, {cell(pick(paperText("paperItemNumber")), numberFlex, true, 14, ReceiptAlign::center, rtl),
               cell(pick(paperText("paperItemName")), namesFlex, true, 14, ReceiptAlign::right, rtl),
               cell(pick(paperText("paperItemQuantity")), quantityFlex, true, 14, ReceiptAlign::right, rtl),
               cell(pick(paperText("paperItemPrice")), priceFlex, true, 14, ReceiptAlign::right, ltr),
               cell(pick(paperText("paperItemTotal")), totalFlex, true, 14, ReceiptAlign::right, ltr)});
}

ReceiptLine itemLine(const QString& lang, int number, const QString& names, const QString& quantity,
                     const QString& unitPrice, const QString& total) {
    const bool arabic = lang != en && lang != both;
    const ReceiptAlign amountAlign = lang == en ? ReceiptAlign::end : ReceiptAlign::right;
    return itemRow(lang, {cell(QString::number(number), numberFlex, true, 15, ReceiptAlign::center, ltr),
                          cell(names, namesFlex, true, 15, arabic ? ReceiptAlign::right : ReceiptAlign::start,
                               documentDirection(lang)),
                          cell(quantity, quantityFlex, true, 15,
                               arabic ? ReceiptAlign::right : ReceiptAlign::center, ltr),
                          cell(unitPrice, priceFlex, true, 15, amountAlign, ltr),
                          cell(total, totalFlex, true, 15, amountAlign, ltr)});
}

ReceiptLine itemSummary(const QString& lang, const QString& count, const QString& total) {
    const bool arabic = lang != en && lang != both;
    ReceiptLine line = itemRow(
        lang, {cell(QString(), numberFlex, false, 16, ReceiptAlign::center),
               cell(QString(), namesFlex, false, 16, ReceiptAlign::start),
               cell(count, quantityFlex, true, 15, arabic ? ReceiptAlign::right : ReceiptAlign::center, ltr),
               cell(QString(), priceFlex, false, 16, ReceiptAlign::end),
               cell(total, totalFlex, true, 15, lang == en ? ReceiptAlign::end : ReceiptAlign::right, ltr)});
    line.bottomGap = 4;
    return line;
}

} // namespace tpos::ReceiptLineBuilders
