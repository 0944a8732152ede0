#pragma once

#include "core/money/fils_money.h"

#include <QString>
#include <cstdint>
#include <optional>

namespace tpos {

// Money sums and products that would leave the 64-bit range throw AppException (type validation,
// code "amount_out_of_range") instead of wrapping into a wrong amount.
namespace FilsArithmetic {

inline const QString outOfRangeCode = QStringLiteral("amount_out_of_range");

[[noreturn]] void throwOutOfRange();

Fils add(Fils a, Fils b);
Fils subtract(Fils a, Fils b);
Fils multiply(Fils amount, std::int64_t factor);

// The same sums for a figure that is shown (a screen's total, a printed line): none once a step
// leaves the range, and none stays none. Every screen and every paper shows such a figure as
// `outOfRangeText`, never as a wrapped or capped amount.
std::optional<Fils> checkedAdd(std::optional<Fils> a, std::optional<Fils> b);
std::optional<Fils> checkedMultiply(std::optional<Fils> amount, std::int64_t factor);
// `amount` × `part` / `whole` rounded to the nearest fils, halves away from zero, worked out in 128
// bits so that large amounts do not wrap; none when `whole` is 0 or the share leaves the range.
std::optional<Fils> checkedShare(Fils amount, Fils part, Fils whole);

// What a figure out of the range shows: a dash, in place of the amount and its currency.
inline const QString outOfRangeText = QStringLiteral("\u2014");
// "12.500 KWD" in English, "12.500 د.ك" in Arabic (FilsMoney::formatKwd) / "12.500", or the dash.
QString shownKwd(std::optional<Fils> fils, const QString& languageCode);
QString shownKwdValue(std::optional<Fils> fils);

} // namespace FilsArithmetic
} // namespace tpos
