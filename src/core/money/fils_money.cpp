#include "core/money/fils_money.h"

#include "core/localization/app_localizations.h"
#include "core/utils/ascii_digits.h"

#include <QRegularExpression>

#include <cmath>
#include <cstdint>
#include <limits>

namespace tpos {

namespace {

// The text a JSON value is read through: texts as they are, numbers in their decimal form
// (integers exactly, reals in their shortest form that reads back the same). Other kinds have none.
std::optional<QString> numericTextOf(const Json& value) {
    if (value.is_string()) return toQString(value.get_ref<const std::string&>());
    if (value.is_number_unsigned()) return QString::number(value.get<std::uint64_t>());
    if (value.is_number_integer()) return QString::number(value.get<std::int64_t>());
    if (value.is_number_float()) {
        if (!std::isfinite(value.get<double>())) return std::nullopt;
        return toQString(value.dump());
    }
    return std::nullopt;
}

// Whole digits (ASCII only, already matched) as a signed 64-bit integer, built with its sign from
// the first digit so that the most negative value reads too; none when they do not fit.
std::optional<std::int64_t> readDigits(QStringView digits, bool negative = false) {
    std::int64_t result = 0;
    for (const QChar digit : digits) {
        const int d = digit.unicode() - u'0';
        if (__builtin_mul_overflow(result, 10, &result) ||
            (negative ? __builtin_sub_overflow(result, d, &result)
                      : __builtin_add_overflow(result, d, &result))) {
            return std::nullopt;
        }
    }
    return result;
}

} // namespace

QString FilsMoney::normalizeNumericText(const QString& text) {
    QString result = toAsciiDigits(text.trimmed());
    result.replace(QChar(0x066B), QLatin1Char('.'));
    result.remove(QChar(0x066C));
    // Grouping blanks of any kind ("1 250", no-break and narrow spaces) carry no meaning.
    result.removeIf([](QChar c) { return c.isSpace(); });
    if (result.contains(QLatin1Char('.')) && result.contains(QLatin1Char(','))) {
        result.remove(QLatin1Char(','));
    } else {
        result.replace(QLatin1Char(','), QLatin1Char('.'));
    }
    return result;
}

std::optional<Fils> FilsMoney::parseKwd(const Json& value) {
    const auto text = numericTextOf(value);
    if (!text) return std::nullopt;
    return parseKwd(*text);
}

std::optional<Fils> FilsMoney::parseKwd(const QString& text) {
    // ASCII digits only: \d would also take digits of other scripts that the clean-up leaves alone.
    static const QRegularExpression pattern(QStringLiteral("^([+-]?)([0-9]+)(?:\\.([0-9]+))?$"));
    const auto match = pattern.match(normalizeNumericText(text));
    if (!match.hasMatch()) return std::nullopt;

    const bool negative = match.capturedView(1) == u"-";
    const auto whole = readDigits(match.capturedView(2), negative);
    if (!whole) return std::nullopt;
    QString fraction = match.captured(3);
    const bool roundsUp = fraction.size() > 3 && fraction.at(3).unicode() >= u'5';
    fraction = fraction.left(3).leftJustified(3, QLatin1Char('0'));

    // Rounded on the magnitude, with the sign: "-1.0005" is -1001.
    const Fils part = *readDigits(fraction) + (roundsUp ? 1 : 0);
    Fils fils = 0;
    if (__builtin_mul_overflow(*whole, Fils{1000}, &fils) ||
        (negative ? __builtin_sub_overflow(fils, part, &fils) : __builtin_add_overflow(fils, part, &fils))) {
        return std::nullopt;
    }
    return fils;
}

std::optional<Fils> FilsMoney::parseFils(const Json& value) {
    if (value.is_number_unsigned()) {
        const auto u = value.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<Fils>::max())) return std::nullopt;
        return static_cast<Fils>(u);
    }
    if (value.is_number_integer()) return value.get<Fils>();
    const auto text = numericTextOf(value);
    if (!text) return std::nullopt;

    static const QRegularExpression pattern(QStringLiteral("^([+-]?)([0-9]+)(?:\\.0+)?$"));
    const auto match = pattern.match(normalizeNumericText(*text));
    if (!match.hasMatch()) return std::nullopt;
    return readDigits(match.capturedView(2), match.capturedView(1) == u"-");
}

std::optional<Fils> FilsMoney::fromFields(const Json& filsValue, const Json& dinarValue) {
    if (auto fils = parseFils(filsValue)) return fils;
    return parseKwd(dinarValue);
}

QString FilsMoney::formatKwdValue(Fils fils) {
    // Unsigned magnitude, so the most negative amount formats too.
    const std::uint64_t magnitude =
        fils < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(fils) : static_cast<std::uint64_t>(fils);
    const QString fraction = QString::number(magnitude % 1000).rightJustified(3, QLatin1Char('0'));
    return (fils < 0 ? QStringLiteral("-") : QString()) + QString::number(magnitude / 1000) +
           QLatin1Char('.') + fraction;
}

QString FilsMoney::formatKwd(Fils fils, const QString& languageCode) {
    return formatKwdValue(fils) + QLatin1Char(' ') + currencySign(languageCode);
}

QString FilsMoney::currencySign(const QString& languageCode) {
    return AppLocalizations(languageCode).t(QStringLiteral("currencySuffix"));
}

} // namespace tpos
