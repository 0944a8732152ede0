#pragma once

#include "core/money/fils_money.h"

namespace tpos {

// How the cashier gives the whole cart a manual discount.
enum class PosDiscountType { percentage, fixedAmount };

// A percentage of the subtotal in fils: 0 for a subtotal below 1 fils or a percentage that is not
// a finite number above 0; the percentage is capped at 100, the result rounded half away from zero
// and kept within [0, subtotal].
Fils calculatePosDiscountFils(Fils subtotalFils, double percent);

// The current discount as a percentage of the subtotal, for the percentage keypad; 0 when the
// subtotal is 0 or less.
double posDiscountPercentOf(Fils discountFils, Fils subtotalFils);

} // namespace tpos
