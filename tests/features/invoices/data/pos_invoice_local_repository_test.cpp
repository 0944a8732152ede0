#include "features/invoices/data/pos_invoice_local_repository.h"
#include "support/async_test.h"
#include "support/failing_offline_store.h"

#include <gtest/gtest.h>

using namespace tpos;
using namespace std::chrono_literals;

// The server's number written back by synchronisation and a void saved at the same moment, through
// two repositories: each sees the other's change.
TEST(PosInvoiceLocalRepositoryTest, ConcurrentChangesOfOneInvoiceAreNeverLost) {
    // Reads and writes take a moment, so read-modify-writes that were not chained would interleave.
    auto store = std::make_shared<tpos::testing::FailingOfflineStore>();
    store->delay = 5ms;
    PosInvoiceLocalRepository sales{store};
    PosInvoiceLocalRepository sync{store};
    PosInvoice invoice;
    invoice.localOfflineUuid = QStringLiteral("inv-1");
    invoice.totalFils = 1500;
    await(sales.save(invoice));

    auto writeBack = sync.updateRecord(QStringLiteral("inv-1"), [](const std::optional<Json>& stored) {
        Json record = *stored;
        record["server_id"] = "57";
        return std::optional<Json>(record);
    });
    auto voiding = sales.update(QStringLiteral("inv-1"), [](const std::optional<PosInvoice>& stored) {
        PosInvoiceChange change;
        change.status = PosInvoiceStatus::voided;
        return std::optional<PosInvoice>(stored->copyWith(change));
    });
    await(std::move(writeBack));
    const std::optional<PosInvoice> voided = await(std::move(voiding));

    const PosInvoice stored = *await(sales.find(QStringLiteral("inv-1")));
    EXPECT_EQ(stored.serverId, QStringLiteral("57"));
    EXPECT_EQ(stored.status, PosInvoiceStatus::voided);
    EXPECT_EQ(voided, stored);

    const auto nothing =
        await(sales.updateRecord(QStringLiteral("absent"), [](const std::optional<Json>& none) {
            EXPECT_FALSE(none);
            return std::optional<Json>();
        }));
    EXPECT_FALSE(nothing);
    EXPECT_FALSE(await(sales.find(QStringLiteral("absent")))) << "a change that returns none stores nothing";
}
