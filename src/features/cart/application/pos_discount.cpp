#include "features/cart/application/pos_discount.h"

#include <algorithm>
#include <cmath>

namespace tpos {

Fils calculatePosDiscountFils(Fils subtotalFils, double percent) {
    if (subtotalFils < 1 || !std::isfinite(percent) || percent <= 0) return 0;
    const double capped = std::min(percent, 100.0);
    // Halves away from zero; the product stays exact enough for any fils amount a cart can hold.
    const long double exact = static_cast<long double>(subtotalFils) * capped / 100.0L;
    const auto rounded = static_cast<Fils>(std::llround(exact));
    return std::clamp<Fils>(rounded, 0, subtotalFils);
}

double posDiscountPercentOf(Fils discountFils, Fils subtotalFils) {
    if (subtotalFils <= 0) return 0;
    return static_cast<double>(discountFils) * 100.0 / static_cast<double>(subtotalFils);
}

} // namespace tpos
