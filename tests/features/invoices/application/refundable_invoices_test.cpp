#include "features/invoices/application/refundable_invoices.h"

#include <gtest/gtest.h>

using namespace tpos;

namespace {

PosInvoice refundRow(const char* id, Fils total, Fils refunded, PosInvoiceStatus status, std::int64_t minute,
                     std::optional<QString> number = std::nullopt) {
    PosInvoice invoice;
    invoice.localOfflineUuid = QString::fromLatin1(id);
    invoice.invoiceNumber = std::move(number);
    invoice.totalFils = total;
    invoice.refundedAmountFils = refunded;
    invoice.status = status;
    invoice.createdAt = UtcTime::fromMillis(1'760'000'000'000 + minute * 60'000);
    return invoice;
}

} // namespace

TEST(RefundableInvoices, OpenReceiptsWithMoneyLeftNewestFirst) {
    using S = PosInvoiceStatus;
    const std::vector<PosInvoice> kept = RefundableInvoices::select({
        refundRow("old", 5'000, 0, S::paid, 1),
        refundRow("partly", 5'000, 2'000, S::partiallyRefunded, 3),
        refundRow("voided", 5'000, 0, S::voided, 4),
        refundRow("refunded", 5'000, 5'000, S::refunded, 5),
        refundRow("paid-out", 5'000, 5'000, S::partiallyRefunded, 6),
        refundRow("free", 0, 0, S::paid, 7),
        refundRow("new", 1'000, 0, S::paid, 8),
    });
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_EQ(kept[0].localOfflineUuid, "new");
    EXPECT_EQ(kept[1].localOfflineUuid, "partly");
    EXPECT_EQ(kept[2].localOfflineUuid, "old");
    EXPECT_EQ(RefundableInvoices::remainingFils(kept[1]), 3'000);
    EXPECT_EQ(RefundableInvoices::remainingFils(refundRow("x", 1'000, 4'000, S::paid, 0)), 0)
        << "never negative";
}

// One number per sale: the list shows the number the customer holds on paper, and finds a sale by it.
TEST(RefundableInvoices, ASaleIsListedAndFoundByItsPrintedNumber) {
    PosInvoice sale =
        refundRow("local-uuid-0123456789", 1, 0, PosInvoiceStatus::paid, 0, QStringLiteral("INV-1014"));
    sale.queueNumber = QStringLiteral("26349-T001-00006");
    EXPECT_EQ(RefundableInvoices::label(sale), "1-00006") << "as on the receipt, not the server's INV-1014";

    struct Case {
        const char* query;
        bool found;
        const char* why;
    };
    const Case cases[] = {
        {"", true, "no query lists everything"},
        {"1-00006", true, "the printed number"},
        {" #1-00006 ", true, "with the hash and blanks the lists show"},
        {"6", true, "the order's own number"},
        {"00006", true, "with its zeros"},
        {"16", false, "another order's number"},
        {"2-00006", false, "the same number of another register"},
        {"inv-1014", true, "the server's number, in any case"},
        {"local-uuid", true, "the start of the local id"},
        {"xyz", false, "nothing like it"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RefundableInvoices::matches(sale, QString::fromUtf8(c.query)), c.found) << c.why;
}

TEST(RefundableInvoices, LabelIsTheNumberOrTheLocalIdCutTo12) {
    EXPECT_EQ(RefundableInvoices::label(refundRow("local-uuid-0123456789", 1, 0, PosInvoiceStatus::paid, 0)),
              "local-uuid-0");
    EXPECT_EQ(RefundableInvoices::label(
                  refundRow("x", 1, 0, PosInvoiceStatus::paid, 0, QStringLiteral("INV-2026-00042"))),
              "INV-2026-000");
    EXPECT_EQ(RefundableInvoices::label(refundRow("x", 1, 0, PosInvoiceStatus::paid, 0, QString())), "x");
}
