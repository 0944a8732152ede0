#include "features/invoices/application/payment_entry.h"

#include "support/qt_print.h"

#include <gtest/gtest.h>

using namespace tpos;

namespace {

PaymentEntry openedWith(std::vector<PosPaymentMethod> methods = PosPaymentMethod::systemFallback()) {
    PaymentEntry entry;
    entry.setMethods(std::move(methods));
    return entry;
}

} // namespace

TEST(PaymentEntry, TogglingKeepsOneMethodAndPrefillsTheFirstOfASplit) {
    PaymentEntry entry = openedWith();
    EXPECT_EQ(entry.selected(), QStringList{"cash"});
    entry.toggle("cash", 12'500);
    EXPECT_EQ(entry.selected(), QStringList{"cash"}) << "the only selected method stays";

    entry.error = "old";
    entry.toggle("knet", 12'500);
    EXPECT_EQ(entry.error, "");
    EXPECT_EQ(entry.amountText("cash"), "12.500");
    EXPECT_EQ(entry.amountText("knet"), "");
    ASSERT_TRUE(entry.balance(12'500));
    EXPECT_EQ(entry.balance(12'500)->state, PaymentEntry::Balance::State::allocated);
    entry.setAmountText("knet", "5.000");
    EXPECT_EQ(entry.balance(12'500)->state, PaymentEntry::Balance::State::over);
    EXPECT_EQ(entry.balance(12'500)->amountFils, 5'000);
    entry.setAmountText("cash", "abc");
    EXPECT_EQ(entry.balance(12'500)->state, PaymentEntry::Balance::State::remaining);
    EXPECT_EQ(entry.balance(12'500)->amountFils, 7'500) << "an unparsable amount counts as 0";

    entry.setAmountText("card", "9.000");
    entry.toggle("card", 12'500);
    EXPECT_EQ(entry.amountText("card"), "") << "the added method is emptied";
    EXPECT_EQ(entry.amountText("cash"), "abc") << "no prefill with two selected before";

    entry.toggle("card", 12'500);
    entry.toggle("knet", 12'500);
    EXPECT_TRUE(entry.cashAlone());
    EXPECT_FALSE(entry.balance(12'500));
}

TEST(PaymentEntry, TheSelectionFollowsTheListedMethods) {
    std::vector<PosPaymentMethod> cards = PosPaymentMethod::systemFallback();
    cards.erase(cards.begin());
    PaymentEntry entry = openedWith(cards);
    EXPECT_EQ(entry.selected(), QStringList{"knet"}) << "no listed cash: the first listed method";
    EXPECT_TRUE(entry.anyNonCash());

    PaymentEntry split = openedWith();
    split.toggle("card", 1'000);
    split.setMethods(cards);
    EXPECT_EQ(split.selected(), QStringList{"card"}) << "a method gone from the list is dropped";
}

// Amounts at the 64-bit edge: two fields of 9223372036854775.807 once wrapped around and showed
// "remaining 1.002 KWD". Together they are over any total.
TEST(PaymentEntry, AmountsBeyondTheFilsRangeAreOverTheTotal) {
    PaymentEntry entry = openedWith();
    entry.toggle("knet", 1'000);
    entry.setAmountText("cash", "9223372036854775.807");
    entry.setAmountText("knet", "9223372036854775.807");
    ASSERT_TRUE(entry.balance(1'000));
    EXPECT_EQ(entry.balance(1'000)->state, PaymentEntry::Balance::State::over);
    EXPECT_EQ(entry.balance(1'000)->amountFils, std::numeric_limits<Fils>::max());

    entry.setAmountText("knet", "0.001");
    EXPECT_EQ(entry.balance(0)->state, PaymentEntry::Balance::State::over) << "one more fils than there is";
    entry.setAmountText("knet", "");
    EXPECT_EQ(entry.balance(1'000)->state, PaymentEntry::Balance::State::over);
    EXPECT_EQ(entry.balance(1'000)->amountFils, std::numeric_limits<Fils>::max() - 1'000);
    entry.setAmountText("cash", "");
    EXPECT_EQ(entry.balance(std::numeric_limits<Fils>::max())->state,
              PaymentEntry::Balance::State::remaining);
    EXPECT_EQ(entry.balance(std::numeric_limits<Fils>::max())->amountFils, std::numeric_limits<Fils>::max());
}
