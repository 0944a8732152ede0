#include "features/invoices/application/terminal_charge_retention.h"

#include "features/invoices/application/sale_checkout_fixture.h"
#include "features/invoices/data/sale_commit_repository.h"
#include "support/qt_print.h"

#include <gtest/gtest.h>

using namespace tpos;
using namespace std::chrono_literals;
using Kind = SaleCheckoutResult::Kind;

namespace {

using tpos::testing::entryOf;
using tpos::testing::kNow;

class TerminalChargeRetentionTest : public tpos::testing::SaleCheckoutFixture {
protected:
    // Rings up a cart, runs `pay` on it, then (unless `keepCart`) starts a new cart as a cashier
    // would; answers the paid cart's session.
    QString sale(const std::function<void()>& pay, bool keepCart = false) {
        ringUp();
        const QString session = *cart->state().sessionId;
        pay();
        if (!keepCart && !cart->state().items.empty()) {
            await(cart->clear());
            settleCart();
        }
        return session;
    }
    TerminalChargeRetentionResult prune(std::int64_t daysLater) {
        return await(pruneSettledTerminalCharges(store, charges,
                                                 std::make_shared<SaleCommitRepository>(store, clock),
                                                 kNow.addSeconds(daysLater * 24 * 60 * 60)));
    }
    std::size_t left(const QString& session) { return recordedCharges(session).size(); }
};

} // namespace

// Only sessions whose every card charge is accounted for go, and only once they are old: a sale
// saved with its approvals, or refusals that took nothing. An uncertain charge, an approval no
// saved invoice holds and the cart still on screen stay, however old.
TEST_F(TerminalChargeRetentionTest, SettledSessionsGoAfterTheRetentionPeriodAndNothingUncertainEver) {
    const QString saved = sale([&] { ASSERT_EQ(submit(entryOf({"knet"})).kind, Kind::saved); });
    const QString declined = sale([&] {
        bridge.chargeScript = {
            {200, R"({"status":"declined","message":"Insufficient funds"})", 0, false, false}};
        ASSERT_EQ(submit(entryOf({"knet"})).kind, Kind::failed);
    });
    const QString uncertain = sale([&] {
        bridge.chargeScript = {{200, {}, 0, true, true}}; // the terminal charged, the answer was lost
        ASSERT_EQ(submit(entryOf({"knet"})).kind, Kind::failed);
    });
    const QString unsaved = sale([&] {
        failing->delay = 0ms;
        failing->failFromWrite(3); // the pending record, the approval, then the commit fails
        ASSERT_EQ(submit(entryOf({"knet"})).kind, Kind::failed);
        failing->heal();
    });
    // A saved sale whose invoice lacks one of the session's approvals (a record written by hand, as
    // a faulty till could leave it).
    const QString mismatched = sale([&] { ASSERT_EQ(submit(entryOf({"knet"})).kind, Kind::saved); });
    TerminalCharge stray;
    stray.cartSessionId = mismatched;
    stray.position = 2;
    stray.method = "knet";
    stray.amountFils = 1'000;
    stray.status = TerminalCharge::Status::approved;
    stray.transactionId = "tx-stray";
    await(charges->save(stray));
    const QString onScreen = sale(
        [&] {
            bridge.chargeScript = {{200, R"({"status":"declined"})", 0, false, false}};
            ASSERT_EQ(submit(entryOf({"knet"})).kind, Kind::failed);
        },
        /*keepCart=*/true);
    ASSERT_EQ(left(saved), 1u);
    ASSERT_EQ(recordedCharges(saved)[0].status, TerminalCharge::Status::approved);
    ASSERT_EQ(recordedCharges(declined)[0].status, TerminalCharge::Status::refused);
    ASSERT_EQ(recordedCharges(uncertain)[0].status, TerminalCharge::Status::pending);
    ASSERT_EQ(recordedCharges(unsaved)[0].status, TerminalCharge::Status::approved);
    ASSERT_EQ(left(onScreen), 1u);

    EXPECT_EQ(prune(terminalChargeRetentionDays - 1), (TerminalChargeRetentionResult{0, 7}))
        << "nothing goes before the retention period";
    EXPECT_EQ(prune(terminalChargeRetentionDays + 1), (TerminalChargeRetentionResult{2, 5}));
    EXPECT_EQ(left(saved), 0u);
    EXPECT_EQ(left(declined), 0u);
    EXPECT_EQ(left(uncertain), 1u);
    EXPECT_EQ(left(unsaved), 1u);
    EXPECT_EQ(left(mismatched), 2u);
    EXPECT_EQ(left(onScreen), 1u);
    EXPECT_EQ(prune(3650), (TerminalChargeRetentionResult{0, 5})) << "ten years on, the same";

    // The cart on screen is paid at last with a new charge; the attempt counter survived.
    ASSERT_EQ(submit(entryOf({"knet"})).kind, Kind::saved);
    EXPECT_EQ(recordedCharges(onScreen)[0].attempt, 1);
    EXPECT_EQ(recordedCharges(onScreen)[0].status, TerminalCharge::Status::approved);
}

// A store that cannot read the cart removes nothing.
TEST_F(TerminalChargeRetentionTest, AnUnreadableCartLeavesEveryRecord) {
    sale([&] { ASSERT_EQ(submit(entryOf({"knet"})).kind, Kind::saved); });
    await(memory->put("carts", "active", Json::parse(R"({"items": "not a list"})")));
    EXPECT_THROW(prune(terminalChargeRetentionDays + 1), std::exception);
    EXPECT_EQ(all("terminal_charges").size(), 1u);
}
