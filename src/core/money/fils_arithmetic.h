#pragma once

#include "core/money/fils_money.h"

#include <QString>
#include <cstdint>

namespace tpos {

// Money sums and products that would leave the 64-bit range throw AppException (type validation,
// code "amount_out_of_range") instead of wrapping into a wrong amount.
namespace FilsArithmetic {

inline const QString outOfRangeCode = QStringLiteral("amount_out_of_range");

[[noreturn]] void throwOutOfRange();

Fils add(Fils a, Fils b);
Fils subtract(Fils a, Fils b);
Fils multiply(Fils amount, std::int64_t factor);

} // namespace FilsArithmetic
} // namespace tpos
