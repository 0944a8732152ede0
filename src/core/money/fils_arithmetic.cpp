#include "core/money/fils_arithmetic.h"

#include "core/errors/app_exception.h"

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

} // namespace tpos::FilsArithmetic
