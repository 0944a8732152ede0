#include "features/invoices/application/invoice_list_query.h"

#include <gtest/gtest.h>

using namespace tpos;

namespace {

const UtcTime kListStart = UtcTime::fromMillis(1'760'000'000'000);

PosInvoice listed(QString uuid, PosInvoiceStatus status, Fils total, int minutesAfterStart) {
    PosInvoice invoice;
    invoice.localOfflineUuid = std::move(uuid);
    invoice.status = status;
    invoice.totalFils = total;
    invoice.createdAt = kListStart.addSeconds(60LL * minutesAfterStart);
    return invoice;
}

// Five invoices of every status, one with a customer, one found only by its cashier id.
std::vector<PosInvoice> listSample() {
    PosInvoice paid =
        listed(QStringLiteral("aa11bb22-0000-4000-8000-000000000001"), PosInvoiceStatus::paid, 1500, 1);
    paid.invoiceNumber = QStringLiteral("INV-2026-0123");
    paid.customerName = QStringLiteral("Fatima Al-Sabah");
    paid.customerPhone = QStringLiteral("50001234");
    paid.cashierName = QStringLiteral("Huda");
    PosInvoice partly = listed(QStringLiteral("cc33dd44-0000-4000-8000-000000000002"),
                               PosInvoiceStatus::partiallyRefunded, 2000, 2);
    partly.refundedAmountFils = 500;
    partly.cashierName = QStringLiteral("Huda");
    PosInvoice refunded =
        listed(QStringLiteral("ee55ff66-0000-4000-8000-000000000003"), PosInvoiceStatus::refunded, 700, 3);
    refunded.refundedAmountFils = 700;
    refunded.cashierId = QStringLiteral("staff-77");
    PosInvoice voided =
        listed(QStringLiteral("99887766-0000-4000-8000-000000000004"), PosInvoiceStatus::voided, 900, 4);
    voided.queueNumber = QStringLiteral("26031-T002-00045");
    voided.cashierName = QStringLiteral("سارة");
    PosInvoice second =
        listed(QStringLiteral("12345678-0000-4000-8000-000000000005"), PosInvoiceStatus::paid, 250, 5);
    return {paid, partly, refunded, voided, second};
}

QStringList uuidsOf(const std::vector<PosInvoice>& invoices) {
    QStringList ids;
    for (const PosInvoice& invoice : invoices)
        ids << invoice.localOfflineUuid.left(8);
    return ids;
}

} // namespace

TEST(InvoiceListQuery, StatusChipsAndSearch) {
    struct Case {
        const char* why;
        InvoiceStatusFilter status;
        const char* search;
        QStringList shown;
    };
    const Case cases[] = {
        {"all, no search",
         InvoiceStatusFilter::all,
         "",
         {"aa11bb22", "cc33dd44", "ee55ff66", "99887766", "12345678"}},
        {"paid only", InvoiceStatusFilter::paid, "", {"aa11bb22", "12345678"}},
        {"refunded takes the partly refunded too",
         InvoiceStatusFilter::refunded,
         "",
         {"cc33dd44", "ee55ff66"}},
        {"voided", InvoiceStatusFilter::voided, "", {"99887766"}},
        {"invoice number, any case, blanks around",
         InvoiceStatusFilter::all,
         "  inv-2026-0123 ",
         {"aa11bb22"}},
        {"customer name part", InvoiceStatusFilter::all, "sabah", {"aa11bb22"}},
        {"customer phone part", InvoiceStatusFilter::all, "0012", {"aa11bb22"}},
        {"Arabic-Indic digits find the phone", InvoiceStatusFilter::all, "٥٠٠٠١٢٣٤", {"aa11bb22"}},
        {"Extended Arabic-Indic digits too", InvoiceStatusFilter::all, "۵۰۰۰۱", {"aa11bb22"}},
        {"cashier name, though the hint does not say so",
         InvoiceStatusFilter::all,
         "HUDA",
         {"aa11bb22", "cc33dd44"}},
        {"cashier id when there is no name", InvoiceStatusFilter::all, "staff-77", {"ee55ff66"}},
        {"part of the local id", InvoiceStatusFilter::all, "EE55FF", {"ee55ff66"}},
        {"the short number with its #", InvoiceStatusFilter::all, "#2-00045", {"99887766"}},
        {"an Arabic cashier name", InvoiceStatusFilter::all, "سارة", {"99887766"}},
        {"chip and search together", InvoiceStatusFilter::paid, "huda", {"aa11bb22"}},
        {"nothing matches", InvoiceStatusFilter::voided, "huda", {}},
        {"blank search is no search", InvoiceStatusFilter::voided, "   ", {"99887766"}},
    };
    const std::vector<PosInvoice> all = listSample();
    for (const Case& c : cases) {
        EXPECT_EQ(uuidsOf(InvoiceListQuery::filter(all, c.status, QString::fromUtf8(c.search))), c.shown)
            << c.why;
    }
}

TEST(InvoiceListQuery, NewestFirstAndReplacing) {
    std::vector<PosInvoice> invoices = listSample();
    PosInvoice sameTime = invoices[0];
    sameTime.localOfflineUuid = QStringLiteral("tie");
    invoices.push_back(sameTime);
    InvoiceListQuery::sortNewestFirst(invoices);
    EXPECT_EQ(uuidsOf(invoices),
              QStringList({"12345678", "99887766", "ee55ff66", "cc33dd44", "aa11bb22", "tie"}))
        << "invoices of the same time keep their stored order";

    PosInvoice voided = invoices[0];
    voided.status = PosInvoiceStatus::voided;
    EXPECT_TRUE(InvoiceListQuery::replace(invoices, voided));
    EXPECT_EQ(invoices[0].status, PosInvoiceStatus::voided);
    EXPECT_EQ(invoices.size(), 6u);
    PosInvoice stranger = voided;
    stranger.localOfflineUuid = QStringLiteral("not-listed");
    EXPECT_FALSE(InvoiceListQuery::replace(invoices, stranger));
    EXPECT_EQ(invoices.size(), 6u) << "an invoice that is not listed is not added";
}

TEST(InvoiceListQuery, StatisticsCountEveryInvoiceAndSalesNet) {
    EXPECT_EQ(InvoiceListStatistics::of({}), InvoiceListStatistics{});
    const InvoiceListStatistics figures = InvoiceListStatistics::of(listSample());
    EXPECT_EQ(figures.totalSalesFils, 1500 + 1500 + 250)
        << "a partly refunded sale counts what it kept; refunded and voided ones add nothing";
    EXPECT_EQ(figures.paid, 2);
    EXPECT_EQ(figures.refunded, 2);
    EXPECT_EQ(figures.voided, 1);
    EXPECT_EQ(figures.all, 5);
    EXPECT_EQ(InvoiceListQuery::netFils(listSample()[1]), 1500);
    EXPECT_EQ(InvoiceListQuery::cashierOf(listSample()[2]), "staff-77");

    PosInvoice huge =
        listed(QStringLiteral("h"), PosInvoiceStatus::paid, std::numeric_limits<Fils>::max(), 0);
    EXPECT_EQ(InvoiceListStatistics::of({huge}).totalSalesFils, std::numeric_limits<Fils>::max());
    EXPECT_EQ(InvoiceListStatistics::of({huge, huge}).totalSalesFils, std::nullopt)
        << "beyond the range: no figure (a dash, as on the dashboard), never wrapped or capped";
}

// "Total sales" counts each sale net, as the dashboard's shift sales do: one fils refunded of
// 10.000 KWD leaves 9.999 KWD, not nothing.
TEST(InvoiceListQuery, TotalSalesAgreeWithTheDashboard) {
    struct Case {
        PosInvoiceStatus status;
        Fils total;
        Fils refunded;
        Fils counted;
        const char* why;
    };
    const Case cases[] = {
        {PosInvoiceStatus::partiallyRefunded, 10'000, 1, 9'999, "a fils refunded"},
        {PosInvoiceStatus::partiallyRefunded, 10'000, 4'000, 6'000, "partly refunded"},
        {PosInvoiceStatus::refunded, 10'000, 10'000, 0, "fully refunded"},
        {PosInvoiceStatus::voided, 10'000, 0, 0, "voided"},
        {PosInvoiceStatus::paid, 10'000, 0, 10'000, "paid"},
        {PosInvoiceStatus::partiallyRefunded, 10'000, 12'000, 0,
         "a refund above the total counts nothing, not less"},
    };
    std::vector<PosInvoice> all;
    Fils sum = 0;
    for (const Case& c : cases) {
        PosInvoice invoice = listed(QStringLiteral("n"), c.status, c.total, 1);
        invoice.refundedAmountFils = c.refunded;
        EXPECT_EQ(InvoiceListStatistics::of({invoice}).totalSalesFils, c.counted) << c.why;
        EXPECT_EQ(invoice.netSaleFils(), c.counted) << c.why << ": the one rule the dashboard uses too";
        all.push_back(invoice);
        sum += c.counted;
    }
    EXPECT_EQ(InvoiceListStatistics::of(all).totalSalesFils, sum);
}

TEST(InvoiceListQuery, PagesOfTwenty) {
    struct Case {
        int requested;
        int shown;
        InvoicePage page;
    };
    const Case cases[] = {
        {1, 0, {1, 0, 0, 0}},    {5, 0, {1, 0, 0, 0}},    {1, 20, {1, 1, 0, 20}}, {1, 21, {1, 2, 0, 20}},
        {2, 21, {2, 2, 20, 21}}, {3, 21, {2, 2, 20, 21}}, {0, 45, {1, 3, 0, 20}}, {3, 45, {3, 3, 40, 45}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(InvoiceListQuery::page(c.requested, c.shown), c.page) << c.requested << " of " << c.shown;
    }
    EXPECT_FALSE(InvoiceListQuery::page(1, 20).showsBar());
    const InvoicePage second = InvoiceListQuery::page(2, 21);
    EXPECT_TRUE(second.showsBar());
    EXPECT_TRUE(second.hasPrevious());
    EXPECT_FALSE(second.hasNext());
    EXPECT_TRUE(InvoiceListQuery::page(1, 21).hasNext());
}

TEST(InvoiceListQuery, ActionsOfferedByStatusAndBusyMarks) {
    struct Case {
        PosInvoiceStatus status;
        bool changingPayment;
        bool reprinting;
        InvoiceRowActions offered;
    };
    const Case cases[] = {
        {PosInvoiceStatus::paid, false, false, {true, false, true, true, true, false}},
        {PosInvoiceStatus::partiallyRefunded, false, false, {true, false, true, false, true, false}},
        // Nothing is left of a fully refunded sale whose payment could change.
        {PosInvoiceStatus::refunded, false, false, {false, false, false, false, true, false}},
        {PosInvoiceStatus::voided, false, false, {false, false, false, false, true, false}},
        {PosInvoiceStatus::paid, true, true, {false, true, true, true, false, true}},
        {PosInvoiceStatus::voided, true, false, {false, true, false, false, true, false}},
    };
    for (const Case& c : cases) {
        PosInvoice invoice;
        invoice.status = c.status;
        EXPECT_EQ(InvoiceRowActions::of(invoice, c.changingPayment, c.reprinting), c.offered)
            << posInvoiceStatusName(c.status).toStdString() << c.changingPayment << c.reprinting;
    }
    EXPECT_EQ(invoicePaymentMethodChoices(), QStringList({"cash", "knet", "card", "other"}));
    EXPECT_EQ(invoiceStatusFilterFromKey(QStringLiteral("refunded")), InvoiceStatusFilter::refunded);
    EXPECT_FALSE(invoiceStatusFilterFromKey(QStringLiteral("Paid")));
}
