#include "core/money/fils_arithmetic.h"

#include "core/errors/app_exception.h"

#include <limits>

namespace tpos::FilsArithmetic {

void throwOutOfRange() {
    throw AppException(TableText{screenKey("amountTooLarge")}, AppExceptionType::validation, std::nullopt,
                       outOfRangeCode);
}

Fils add(Fils a, Fils b) {
    Fils result = 0;
    if (__builtin_add_overflow(a, b, &result)) throwOutOfRange();
    return result;
}

Fils subtract(Fils a, Fils b) {
    Fils result = 0;
    if (__builtin_sub_overflow(a, b, &result)) throwOutOfRange();
    return result;
}

Fils multiply(Fils amount, std::int64_t factor) {
    Fils result = 0;
    if (__builtin_mul_overflow(amount, factor, &result)) throwOutOfRange();
    return result;
}

std::optional<Fils> checkedAdd(std::optional<Fils> a, std::optional<Fils> b) {
    Fils result = 0;
    if (!a || !b || __builtin_add_overflow(*a, *b, &result)) return std::nullopt;
    return result;
}

std::optional<Fils> checkedMultiply(std::optional<Fils> amount, std::int64_t factor) {
    Fils result = 0;
    if (!amount || __builtin_mul_overflow(*amount, factor, &result)) return std::nullopt;
    return result;
}

std::optional<Fils> checkedShare(Fils amount, Fils part, Fils whole) {
    if (whole == 0) return std::nullopt;
    // Two 64-bit factors fit 128 bits; the quotient is rounded on magnitudes, then signed.
    const __int128 product = static_cast<__int128>(amount) * part;
    const bool negative = (product < 0) != (whole < 0);
    const unsigned __int128 top = product < 0 ? -static_cast<unsigned __int128>(product) : product;
    const unsigned __int128 bottom =
        whole < 0 ? -static_cast<unsigned __int128>(static_cast<__int128>(whole)) : whole;
    unsigned __int128 quotient = top / bottom;
    if ((top % bottom) * 2 >= bottom) ++quotient;
    const unsigned __int128 limit = negative
                                        ? static_cast<unsigned __int128>(std::numeric_limits<Fils>::max()) + 1
                                        : std::numeric_limits<Fils>::max();
    if (quotient > limit) return std::nullopt;
    return negative ? static_cast<Fils>(-static_cast<__int128>(quotient)) : static_cast<Fils>(quotient);
}

QString shownKwd(std::optional<Fils> fils, const QString& languageCode) {
    return fils ? FilsMoney::formatKwd(*fils, languageCode) : outOfRangeText;
}

QString shownKwdValue(std::optional<Fils> fils) {
    return fils ? FilsMoney::formatKwdValue(*fils) : outOfRangeText;
}

} // namespace tpos::FilsArithmetic
