#include "features/payments/models/manual_payment_labels.h"
#include "features/payments/models/payment_state_machine.h"
#include "support/qt_print.h"

#include <gtest/gtest.h>

#include <limits>

using namespace tpos;

namespace {

PaymentAllocation line(const char* method, Fils amount, std::optional<Fils> received = std::nullopt) {
    PaymentAllocation allocation;
    allocation.method = QString::fromUtf8(method);
    allocation.amount = amount;
    allocation.cashReceived = received;
    return allocation;
}

PaymentAllocation withDetails(PaymentAllocation allocation, std::optional<QString> last4,
                              std::optional<QString> note = std::nullopt) {
    allocation.last4 = std::move(last4);
    allocation.note = std::move(note);
    return allocation;
}

QString refusal(const std::vector<PaymentAllocation>& lines, Fils total) {
    try {
        PaymentStateMachine::multiple(lines, total);
    } catch (const PaymentValidationException& error) {
        return error.code();
    }
    return QStringLiteral("accepted");
}

} // namespace

TEST(PaymentStateMachine, NormalisesMethodSpellings) {
    struct Case {
        const char* text;
        const char* code;
        const char* why;
    };
    const Case cases[] = {
        {"  Cash POS ", "cash", "trimmed, lower-cased, blank becomes _"},
        {"نقدي", "cash", "Arabic cash"},
        {" KNET ", "knet", "letter case"},
        {"كي نت", "knet", "Arabic with a blank arrives as كي_نت"},
        {"كي-نت", "knet", "Arabic with a hyphen"},
        {"Master Card", "card", "two words"},
        {"visa", "card", "card brand"},
        {"Split", "mixed", "split is the overall method"},
        {"manual", "other", "manual entry"},
        {"bank_transfer", "bank_transfer", "a store's own code is kept"},
        {"Apple Pay!", "other", "not a code"},
        {"", "other", "empty"},
        {"   ", "other", "blanks only"},
        {"abcdefghijabcdefghijabcdefghijabcdefghijabcdefghij",
         "abcdefghijabcdefghijabcdefghijabcdefghijabcdefghij", "50 characters is still a code"},
        {"abcdefghijabcdefghijabcdefghijabcdefghijabcdefghijk", "other", "51 characters is not"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PaymentStateMachine::normalizeMethod(QString::fromUtf8(c.text)), QString::fromUtf8(c.code))
            << c.why;
}

TEST(PaymentStateMachine, RefusesWithTheFirstFailingCheck) {
    const Fils huge = std::numeric_limits<Fils>::max();
    struct Case {
        std::vector<PaymentAllocation> lines;
        Fils total;
        const char* code;
        const char* why;
    };
    const Case cases[] = {
        {{line("cash", 750)}, 0, "invalid_invoice_total", "total 0 even with lines"},
        {{}, 0, "invalid_invoice_total", "the total is checked before the lines"},
        {{}, 100, "payment_method_required", "no lines"},
        {{line("split", 750)}, 750, "invalid_split_amount", "split is not a line's method"},
        {{line("cash", 0), line("knet", 750)}, 750, "invalid_split_amount", "a line of 0 fils"},
        {{line("knet", -5), line("knet", 755)}, 750, "invalid_split_amount", "a negative line"},
        {{withDetails(line("knet", 750), QStringLiteral("12a4"))},
         750,
         "manual_payment_last4_invalid",
         "a letter"},
        {{withDetails(line("card", 750), QStringLiteral("123"))},
         750,
         "manual_payment_last4_invalid",
         "three digits"},
        {{withDetails(line("card", 750), QStringLiteral("١٢٣٤"))},
         750,
         "manual_payment_last4_invalid",
         "only ASCII digits"},
        {{line("cash", 300, 200), line("card", 300)},
         750,
         "cash_received_less_than_total",
         "short cash is found before the sums are compared"},
        {{line("cash", 300), line("card", 300)}, 750, "split_total_mismatch", "lines short of the total"},
        {{line("cash", 300, 1000), line("knet", 300)},
         750,
         "split_total_mismatch",
         "cash handed over above the line is change, not a surplus"},
        {{line("knet", huge), line("knet", huge)}, 750, "split_total_mismatch", "a sum that overflows"},
        {{line("cash", 375, huge), line("cash", 375, huge)},
         750,
         "invalid_split_amount",
         "cash received that overflows the paid total"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(refusal(c.lines, c.total), QString::fromUtf8(c.code)) << c.why;
}

TEST(PaymentStateMachine, CashLineGivesChange) {
    const PaymentCapture withChange = PaymentStateMachine::multiple({line("cash", 750, 800)}, 750);
    EXPECT_EQ(withChange.method, QStringLiteral("cash"));
    EXPECT_EQ(withChange.paidTotal, 800);
    EXPECT_EQ(withChange.changeTotal, 50);
    ASSERT_EQ(withChange.payments.size(), 1u);
    EXPECT_EQ(withChange.payments[0].cashReceivedFils, 800);
    EXPECT_EQ(withChange.payments[0].changeFils, 50);

    const PaymentCapture exact = PaymentStateMachine::multiple({line(" Cash ", 750)}, 750);
    EXPECT_EQ(exact.payments[0].method, QStringLiteral("cash"));
    EXPECT_EQ(exact.payments[0].cashReceivedFils, 750) << "nothing entered: received is the amount";
    EXPECT_EQ(exact.changeTotal, 0);
}

TEST(PaymentStateMachine, SplitPaymentKeepsEntryOrderAndFirstDetails) {
    const PaymentCapture capture = PaymentStateMachine::multiple(
        {withDetails(line("cash", 300), QStringLiteral("9999"), QStringLiteral("  drawer 2 ")),
         withDetails(line("KNET", 200), QStringLiteral("   "), QStringLiteral("slip 1")),
         withDetails(line("card", 250), QStringLiteral(" 4321 "))},
        750);
    EXPECT_EQ(capture.method, QStringLiteral("mixed"));
    EXPECT_EQ(capture.paidTotal, 750);
    ASSERT_EQ(capture.payments.size(), 3u);
    EXPECT_EQ(capture.payments[0].method, QStringLiteral("cash"));
    EXPECT_FALSE(capture.payments[0].manualPaymentLast4) << "a cash line's digits are ignored";
    EXPECT_EQ(capture.payments[0].manualPaymentNote, QStringLiteral("drawer 2")) << "a note on cash is kept";
    EXPECT_EQ(capture.payments[1].method, QStringLiteral("knet"));
    EXPECT_FALSE(capture.payments[1].manualPaymentLast4) << "blank digits store none";
    EXPECT_FALSE(capture.payments[1].cashReceivedFils);
    EXPECT_EQ(capture.payments[2].manualPaymentLast4, QStringLiteral("4321"));
    EXPECT_EQ(capture.manualLast4, QStringLiteral("4321")) << "the first present digits";
    EXPECT_EQ(capture.manualNote, QStringLiteral("drawer 2")) << "the first present note";

    EXPECT_EQ(PaymentStateMachine::multiple({line("cash", 300), line("cash", 450)}, 750).method,
              QStringLiteral("mixed"))
        << "two lines of one method are still mixed";
}

TEST(ManualPaymentLabels, ArabicOnlyForArabic) {
    EXPECT_EQ(ManualPaymentLabels::last4(AppLocalizations(QStringLiteral("ar"))),
              QStringLiteral("آخر 4 أرقام اختياري"));
    EXPECT_EQ(ManualPaymentLabels::last4Receipt(AppLocalizations(QStringLiteral("ar_KW"))),
              QStringLiteral("آخر 4 أرقام"));
    EXPECT_EQ(ManualPaymentLabels::noteHint(AppLocalizations(QStringLiteral("fr"))),
              QStringLiteral("Example: slip number or cashier note"));
}
