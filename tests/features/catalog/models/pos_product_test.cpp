#include "features/catalog/models/pos_product.h"

#include <gtest/gtest.h>

using namespace tpos;

// A tile leaves its price line out only when the name shows that very amount: a number of its own in
// the name, in Latin or Arabic-Indic digits, not a part of a longer number.
TEST(ProductNameCarriesPrice, OnlyTheSameAmountStandingAlone) {
    const struct {
        const char* name;
        Fils price;
        bool carries;
    } cases[] = {
        {"Water 0.250", 250, true},    {"ماء 0.250", 250, true},
        {"0.250 water", 250, true},    {"Water (0.250)", 250, true},
        {"Water 0.250.", 250, true},   {"Pack of 2 - 1.500", 1'500, true},
        {"ماء ٠٫٢٥٠", 250, true},      {"ماء ۰٫۲۵۰", 250, true},
        {"Water", 250, false},         {"Water 0.250", 500, false},
        {"Water 10.250", 250, false},  {"Water 0.2500", 250, false},
        {"Water 1.0.250", 250, false}, {"", 0, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(nameCarriesPrice(QString::fromUtf8(c.name), c.price), c.carries)
            << c.name << " at " << c.price;
}
