#include "features/pos_restaurant/application/delivery_fee_input.h"

#include <gtest/gtest.h>

using namespace tpos;

TEST(DeliveryFeeInput, AmountsReadAndTheRestIsRefusedNotZero) {
    const std::pair<const char*, std::optional<Fils>> cases[] = {
        {"", Fils{0}},           {"   ", Fils{0}},        {"1.500", Fils{1500}}, {"1,5", Fils{1500}},
        {"0.750", Fils{750}},    {"٢٫٥", std::nullopt}, // the Arabic decimal mark is not typed in this field
        {"١,٥", Fils{1500}},                            // Arabic-Indic digits
        {"۲.۲۵۰", Fils{2250}},                          // Persian digits
        {"1.2.3", std::nullopt}, {"1,2.5", std::nullopt}, {"abc", std::nullopt}, {"-1", std::nullopt},
        {".", std::nullopt},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(DeliveryFeeInput::parse(QString::fromUtf8(text)), expected) << text;
    EXPECT_EQ(DeliveryFeeInput::typed(QStringLiteral("1a,5 KD")), QStringLiteral("1,5"));
}
