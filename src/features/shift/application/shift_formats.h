#pragma once

#include "core/money/fils_money.h"
#include "core/utils/utc_time.h"

#include <QRegularExpression>
#include <QString>
#include <QTimeZone>
#include <array>
#include <optional>

namespace tpos {

// How the shift screens and the shift report write times and read counted cash. Times are the
// terminal's local time with ASCII digits whatever the language; a missing time is "—".
class ShiftFormats {
public:
    static inline const QString missing = QStringLiteral("\u2014");

    // "yyyy-MM-dd HH:mm", "yyyy-MM-dd", "HH:mm" in `zone` (the system's by default).
    static QString dateTime(const std::optional<UtcTime>& time,
                            const QTimeZone& zone = QTimeZone::systemTimeZone());
    static QString date(const std::optional<UtcTime>& time,
                        const QTimeZone& zone = QTimeZone::systemTimeZone());
    static QString time(const std::optional<UtcTime>& time,
                        const QTimeZone& zone = QTimeZone::systemTimeZone());

    // The cash amount field: at most 14 characters, each an ASCII, Arabic-Indic or Extended
    // Arabic-Indic digit, ".", "," or the Arabic decimal separator.
    static constexpr int amountMaxLength = FilsMoney::amountTextMaxLength;
    static const QRegularExpression& amountCharacters();
    // Counted cash as typed: dinars with up to three decimals (a fourth rounds half up), "," or
    // "٫" as the separator, any digits above; none for anything else, a negative amount or one
    // that does not fit in fils.
    static std::optional<Fils> parseNonNegativeFils(const QString& text);
    // More than one till holds on any ordinary day: 1,000 dinars. An opening float or a counted
    // cash above it is asked about before it is used (a slip of the finger on a 14-character field).
    static constexpr Fils largeTillAmount = 1'000'000;
    // The quick amounts offered beside the field, in fils: 0, 10, 20, 50 and 100 dinars.
    static constexpr std::array<Fils, 5> quickAmounts{0, 10'000, 20'000, 50'000, 100'000};
    // The field text of an amount: "50.000".
    static QString amountText(Fils fils) { return FilsMoney::formatKwdValue(fils); }

    // The short form of a shift id in lists: trimmed, "—" when empty, at most its first 8 characters.
    static QString historyId(const std::optional<QString>& id);
    // The short form of a local id on the shift's invoice rows: without "-", first 6, upper case.
    static QString shortInvoiceId(const QString& id);
};

} // namespace tpos
