#include "features/cart/application/pos_discount.h"

#include <gtest/gtest.h>

#include <limits>

using namespace tpos;

TEST(PosDiscount, PercentOfTheSubtotalInFils) {
    struct Case {
        Fils subtotal;
        double percent;
        Fils expected;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {12'500, 10, 1'250},
        {999, 12.5, 125} /* 124.875 */,
        {1'000, 150, 1'000} /* capped at 100 % */,
        {0, 10, 0},
        {-5, 10, 0},
        {1'000, 0, 0},
        {1'000, -3, 0},
        {1'000, nan, 0},
        {1'000, inf, 0},
        {5, 50, 3} /* 2.5 rounds away from zero */,
        {1, 0.01, 0},
        {3, 100, 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(calculatePosDiscountFils(c.subtotal, c.percent), c.expected)
            << c.subtotal << " fils at " << c.percent << " %";
}

TEST(PosDiscount, TheKeypadStartsAtTheCurrentShare) {
    EXPECT_DOUBLE_EQ(posDiscountPercentOf(5'000, 20'000), 25.0);
    EXPECT_DOUBLE_EQ(posDiscountPercentOf(5'000, 0), 0.0);
    EXPECT_DOUBLE_EQ(posDiscountPercentOf(0, 20'000), 0.0);
}
