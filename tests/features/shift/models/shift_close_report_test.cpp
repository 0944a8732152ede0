#include "features/shift/models/shift_close_report.h"

#include "features/invoices/application/sale_checkout.h"
#include "features/payments/models/payment_state_machine.h"
#include "features/payments/models/pos_payment_method.h"

#include "support/qt_print.h"
#include <gtest/gtest.h>

#include <stdexcept>

using namespace tpos;

namespace {

PosPayment tender(const char* method, Fils amount, std::optional<QString> label = std::nullopt) {
    PosPayment payment;
    payment.method = QString::fromUtf8(method);
    payment.amountFils = amount;
    payment.label = std::move(label);
    return payment;
}

PosInvoice invoice(QString uuid, Fils total, std::vector<PosPayment> payments, Fils refunded = 0,
                   PosInvoiceStatus status = PosInvoiceStatus::paid) {
    PosInvoice result;
    result.localOfflineUuid = std::move(uuid);
    result.totalFils = total;
    result.payments = std::move(payments);
    result.refundedAmountFils = refunded;
    result.status = status;
    return result;
}

const ShiftPaymentSummary* lineOf(const ShiftCloseReport& report, const QString& method,
                                  const std::optional<QString>& label = std::nullopt) {
    for (const ShiftPaymentSummary& line : report.paymentLines)
        if (line.method == method && line.label == label) return &line;
    return nullptr;
}

} // namespace

TEST(ShiftCloseReport, EmptyAndVoidedOnlyShiftsHaveNoFigures) {
    EXPECT_EQ(ShiftCloseReport::fromInvoices({}), ShiftCloseReport{});
    EXPECT_EQ(
        ShiftCloseReport::fromInvoices({invoice("v", 500, {tender("cash", 500)}, 0, PosInvoiceStatus::voided),
                                        invoice("w", -5, {}, 0, PosInvoiceStatus::voided)}),
        ShiftCloseReport{})
        << "voided invoices are dropped before anything is checked";
}

TEST(ShiftCloseReport, SplitsNetOverTenderLinesAfterRefund) {
    PosInvoice sale = invoice("a", 10'000, {tender("cash", 6'000), tender(" KNET_manual ", 4'000)}, 2'500,
                              PosInvoiceStatus::partiallyRefunded);
    sale.discountFils = 300;
    sale.couponDiscountFils = 200;
    sale.cashierName = QStringLiteral("  Sara ");
    sale.registerName = QStringLiteral("R2");
    PosInvoice other = invoice("b", 1'000, {}, 5'000, PosInvoiceStatus::refunded);
    other.paymentMethod = QStringLiteral("card_manual");
    other.cashierName = QStringLiteral("Ali");
    other.registerName = QStringLiteral("  ");

    const ShiftCloseReport report = ShiftCloseReport::fromInvoices({sale, other});
    EXPECT_EQ(report.orderCount, 2);
    EXPECT_EQ(report.cashSaleCount, 1);
    EXPECT_EQ(report.discountTotalFils, 500);
    EXPECT_EQ(report.grossTotalFils, 11'500);
    EXPECT_EQ(report.refundTotalFils, 3'500) << "a refund above the total counts as the whole total";
    EXPECT_EQ(report.netSalesTotalFils, 7'500);
    EXPECT_EQ(report.grossTotalFils - report.discountTotalFils - report.refundTotalFils,
              report.netSalesTotalFils);
    ASSERT_EQ(report.paymentLines.size(), 3u);
    EXPECT_EQ(report.paymentLines[0], (ShiftPaymentSummary{"cash", std::nullopt, 1, 4'500}));
    EXPECT_EQ(report.paymentLines[1], (ShiftPaymentSummary{"knet", std::nullopt, 1, 3'000}));
    EXPECT_EQ(report.paymentLines[2], (ShiftPaymentSummary{"card", std::nullopt, 1, 0}))
        << "an invoice without tender lines counts as one line of its own method";
    EXPECT_EQ(report.cashierNames, (std::vector<QString>{"Ali", "Sara"}));
    EXPECT_EQ(report.registerNames, (std::vector<QString>{"R2"}));
}

TEST(ShiftCloseReport, RoundsEachShareOnItsOwn) {
    struct Case {
        Fils total;
        Fils refunded;
        std::vector<Fils> amounts;
        std::vector<Fils> shares;
        const char* why;
    };
    const Case cases[] = {
        {2, 1, {1, 1}, {1, 1}, "halves round up: the lines add up to more than the net"},
        {2, 1, {-1, 3}, {-1, 2}, "halves go away from zero, also below zero"},
        {1'000, 1, {333, 333, 334}, {333, 333, 334}, "332.667 and 333.666 round to the nearest"},
        {3, 1, {1, 2}, {1, 1}, "0.667 and 1.333"},
        {0, 0, {0, 0}, {0, 0}, "a total of 0 shares nothing"},
        {Fils{1} << 60,
         0,
         {Fils{1} << 60},
         {Fils{1} << 60},
         "net × amount does not fit in 64 bits; the share does"},
    };
    for (const Case& c : cases) {
        std::vector<PosPayment> payments;
        for (std::size_t i = 0; i < c.amounts.size(); ++i)
            payments.push_back(tender(("m" + std::to_string(i)).c_str(), c.amounts[i]));
        const ShiftCloseReport report =
            ShiftCloseReport::fromInvoices({invoice("x", c.total, payments, c.refunded)});
        for (std::size_t i = 0; i < c.shares.size(); ++i) {
            const ShiftPaymentSummary* line = lineOf(report, QStringLiteral("m%1").arg(i));
            ASSERT_NE(line, nullptr) << c.why;
            EXPECT_EQ(line->totalFils, c.shares[i]) << c.why << " (line " << i << ")";
            EXPECT_EQ(line->invoiceCount, 1) << c.why;
        }
    }
}

// A method is one row, whatever each sale called it: the report groups by the code. A standard
// method's row carries no label (each reader names it in its own language); a store's own method
// keeps the first name a sale gave it.
TEST(ShiftCloseReport, GroupsLinesByMethodCode) {
    const ShiftCloseReport report = ShiftCloseReport::fromInvoices({
        invoice("a", 900,
                {tender("card", 300, QStringLiteral(" Visa ")), tender("CARD", 300, QStringLiteral("")),
                 tender("   ", 300)}),
        invoice("b", 300, {tender("card", 300, QStringLiteral("Visa"))}),
        invoice("c", 300, {tender("mixed", 300)}),
        invoice("d", 200, {tender("bank_transfer", 200, QStringLiteral(" تحويل "))}),
        invoice("e", 100, {tender("bank_transfer", 100, QStringLiteral("Transfer"))}),
    });
    ASSERT_EQ(report.paymentLines.size(), 4u);
    EXPECT_EQ(report.paymentLines[0], (ShiftPaymentSummary{"card", std::nullopt, 2, 900}));
    EXPECT_EQ(report.paymentLines[1], (ShiftPaymentSummary{"other", std::nullopt, 1, 300})) << "blank method";
    EXPECT_EQ(report.paymentLines[2], (ShiftPaymentSummary{"mixed", std::nullopt, 1, 300}))
        << "kept unchanged; equal totals keep the order first met";
    EXPECT_EQ(report.paymentLines[3],
              (ShiftPaymentSummary{"bank_transfer", QStringLiteral("تحويل"), 2, 300}));
    EXPECT_EQ(report.cashSaleCount, 0);
    EXPECT_EQ(report.paymentLines[0].toJson().dump(),
              R"({"method":"card","label":null,"invoice_count":2,"total_fils":900})");
    EXPECT_EQ(report.paymentLines[3].toJson().dump(),
              R"({"method":"bank_transfer","label":"تحويل","invoice_count":2,"total_fils":300})");
}

// A register without listed methods sells with the terminal's own three. A day of cash, KNET and
// card sales rung up in both languages is three rows, also with the names older sales stored for
// them ("كاش", "فيزا", "Visa").
TEST(ShiftCloseReport, ADayInBothLanguagesOnTheTerminalsOwnMethodsIsOneRowPerMethod) {
    const std::vector<PosPaymentMethod> methods = PosPaymentMethod::systemFallback();
    std::vector<PosInvoice> day;
    for (const bool arabic : {true, false}) {
        for (const char* code : {"cash", "knet", "card"}) {
            TenderEntry entry;
            entry.selected = {QString::fromLatin1(code)};
            const PaymentCapture paid = PaymentStateMachine::multiple(
                SaleCheckout::tenderLines(methods, entry, 1'000, arabic), 1'000);
            day.push_back(
                invoice(QString::fromLatin1(code) + (arabic ? "-ar" : "-en"), 1'000, paid.payments));
        }
    }
    day.push_back(invoice("old-1", 500, {tender("cash", 500, QStringLiteral("كاش"))}));
    day.push_back(invoice("old-2", 500, {tender("card", 500, QStringLiteral("فيزا"))}));
    day.push_back(invoice("old-3", 500, {tender("card", 500, QStringLiteral("Visa"))}));

    const ShiftCloseReport report = ShiftCloseReport::fromInvoices(day);
    ASSERT_EQ(report.paymentLines.size(), 3u);
    EXPECT_EQ(report.paymentLines[0], (ShiftPaymentSummary{"card", std::nullopt, 4, 3'000}));
    EXPECT_EQ(report.paymentLines[1], (ShiftPaymentSummary{"cash", std::nullopt, 3, 2'500}));
    EXPECT_EQ(report.paymentLines[2], (ShiftPaymentSummary{"knet", std::nullopt, 2, 2'000}));
    EXPECT_EQ(report.cashSaleCount, 3);
}

// A method the back-office added to the register is one row under its code, whichever language
// each sale was rung up in, named as the first sale named it.
TEST(ShiftCloseReport, ARegistersOwnMethodIsOneRowUnderItsCode) {
    const std::vector<PosPaymentMethod> methods = PosPaymentMethod::listOf(Json::parse(R"([
        {"code": "cash", "name_ar": "نقدي", "name_en": "Cash"},
        {"code": "bank_card", "name_ar": "بطاقة البنك", "name_en": "Bank card"}])"));
    std::vector<PosInvoice> day;
    for (const bool arabic : {true, false}) {
        TenderEntry entry;
        entry.selected = {QStringLiteral("cash"), QStringLiteral("bank_card")};
        entry.amountTexts = {{QStringLiteral("cash"), QStringLiteral("0.400")},
                             {QStringLiteral("bank_card"), QStringLiteral("0.600")}};
        const PaymentCapture paid =
            PaymentStateMachine::multiple(SaleCheckout::tenderLines(methods, entry, 1'000, arabic), 1'000);
        day.push_back(invoice(arabic ? "ar" : "en", 1'000, paid.payments));
    }
    const ShiftCloseReport report = ShiftCloseReport::fromInvoices(day);
    ASSERT_EQ(report.paymentLines.size(), 2u);
    EXPECT_EQ(report.paymentLines[0],
              (ShiftPaymentSummary{"bank_card", QStringLiteral("بطاقة البنك"), 2, 1'200}));
    EXPECT_EQ(report.paymentLines[1], (ShiftPaymentSummary{"cash", std::nullopt, 2, 800}));
}

TEST(ShiftCloseReport, RefusesFiguresItCannotCompute) {
    EXPECT_THROW(ShiftCloseReport::fromInvoices({invoice("a", 100, {}), invoice("n", -1, {})}),
                 std::invalid_argument);
    PosInvoice huge = invoice("h", 9'000'000'000'000'000'000, {});
    EXPECT_THROW(ShiftCloseReport::fromInvoices({huge, huge}), std::overflow_error);
}
