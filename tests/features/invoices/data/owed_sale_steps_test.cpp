#include "features/invoices/data/owed_sale_steps.h"

#include "core/offline/memory_offline_store.h"
#include "support/async_test.h"

#include <gtest/gtest.h>
#include <map>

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

// A sale an earlier version left in both collections is listed once: while its step is owed its
// earlier notice waits (a step still owed has told nothing), once the step settled with a notice of
// its own that notice tells it, and "OK" takes both away.
TEST(OwedSaleSteps, ASaleInBothCollectionsIsListedOnce) {
    auto store = std::make_shared<MemoryOfflineStore>();
    await(store->put(OwedSaleSteps::earlierNoticesCollection, "inv-1",
                     Json{{"invoice_uuid", "inv-1"}, {"order", "1-00011"}, {"receipt_queued", true}}));
    OwedSaleSteps steps(store);
    await(steps.owe(QStringLiteral("inv-1"), QStringLiteral("session-1")));
    EXPECT_TRUE(await(steps.notices()).empty()) << "told before its step settled";

    SaleRecoveryNotice settled;
    settled.order = QStringLiteral("1-00011");
    await(steps.settle(QStringLiteral("inv-1"), settled));
    const std::vector<SaleRecoveryNotice> notices = await(steps.notices());
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].invoiceUuid, "inv-1");

    await(steps.shown(QStringLiteral("inv-1")));
    EXPECT_TRUE(await(steps.notices()).empty());
    EXPECT_TRUE(await(store->getAll(OwedSaleSteps::earlierNoticesCollection)).empty());
    EXPECT_TRUE(await(store->getAll(OwedSaleSteps::collection)).empty());
}

// What the kitchen is owed reads back as it was owed; a record of an earlier version, which did not
// say, owes it nothing (what it had is no longer known).
TEST(OwedSaleSteps, WhatTheKitchenIsOwedReadsBackAsItWasOwed) {
    auto store = std::make_shared<MemoryOfflineStore>();
    OwedSaleSteps steps(store);
    const Json burger = Json{{"product_id", "7"}, {"quantity", 1}};
    const struct {
        const char* uuid;
        OwedKitchenLines owed;
    } cases[] = {
        {"inv-nothing", OwedKitchenLines::nothingOwed()},
        {"inv-all", OwedKitchenLines::allOwed()},
        {"inv-lines", OwedKitchenLines::theseLines(Json::array({burger}))},
        {"inv-no-lines", OwedKitchenLines::theseLines(Json::array())},
    };
    for (const auto& c : cases)
        await(steps.owe(QString::fromLatin1(c.uuid), QStringLiteral("session"), c.owed));
    await(store->put(OwedSaleSteps::collection, "inv-earlier",
                     Json{{"invoice_uuid", "inv-earlier"}, {"cart_session_id", "session"}}));

    std::map<QString, OwedKitchenLines> read;
    for (const OwedSaleStep& step : await(steps.owed()))
        read.insert_or_assign(step.invoiceUuid, step.kitchen);
    for (const auto& c : cases)
        EXPECT_EQ(read.at(QString::fromLatin1(c.uuid)), c.owed) << c.uuid;
    EXPECT_EQ(read.at("inv-no-lines").owed(), OwedKitchenLines::Owed::nothing) << "no line is nothing owed";
    EXPECT_EQ(read.at("inv-lines").lines(), Json::array({burger}));
    EXPECT_EQ(read.at("inv-earlier"), OwedKitchenLines::nothingOwed());
}
