#include "features/invoices/data/owed_sale_steps.h"

#include "core/offline/memory_offline_store.h"
#include "support/async_test.h"

#include <gtest/gtest.h>

using namespace tpos;

// A terminal updated while a notice of a sale finished at start-up still waited in the earlier
// collection tells it once, with the receipt's state its two flags meant, and never again.
TEST(OwedSaleSteps, NoticesKeptInTheEarlierCollectionAreToldOnceWithTheirReceiptsState) {
    auto store = std::make_shared<MemoryOfflineStore>();
    const struct {
        const char* uuid;
        bool queued;
        bool sentBeforeStop;
        PaperState told;
    } earlier[] = {
        {"inv-queued", true, false, PaperState::printsByItself},
        {"inv-cut-off", false, true, PaperState::mayHavePrinted},
        {"inv-not-queued", false, false, PaperState::waitsForSomeone},
    };
    int minute = 0;
    for (const auto& notice : earlier)
        await(store->put(OwedSaleSteps::earlierNoticesCollection, notice.uuid,
                         Json{{"invoice_uuid", notice.uuid},
                              {"order", "1-0001" + std::to_string(minute)},
                              {"receipt_queued", notice.queued},
                              {"receipt_sent_before_stop", notice.sentBeforeStop},
                              {"created_at", "2026-12-17T08:0" + std::to_string(minute++) + ":00Z"}}));
    OwedSaleSteps steps(store);

    const std::vector<SaleRecoveryNotice> notices = await(steps.notices());
    ASSERT_EQ(notices.size(), std::size(earlier));
    for (std::size_t n = 0; n < notices.size(); ++n) {
        SCOPED_TRACE(earlier[n].uuid);
        EXPECT_EQ(notices[n].invoiceUuid, QString::fromLatin1(earlier[n].uuid)) << "oldest first";
        EXPECT_EQ(notices[n].order, QStringLiteral("1-0001%1").arg(n));
        EXPECT_EQ(notices[n].receipt, earlier[n].told);
        EXPECT_FALSE(notices[n].kitchen);
    }
    EXPECT_TRUE(await(steps.owed()).empty()) << "a notice is no step to run";

    for (const auto& notice : earlier)
        await(steps.shown(QString::fromLatin1(notice.uuid)));
    EXPECT_TRUE(await(steps.notices()).empty()) << "told once";
    EXPECT_TRUE(await(store->getAll(OwedSaleSteps::earlierNoticesCollection)).empty());
}
