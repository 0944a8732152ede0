#include "features/register/application/pos_bootstrap_controller.h"
#include "features/register/data/pos_bootstrap_repository.h"
#include "features/sync/application/periodic_sync_controller.h"
#include "support/sync_fixture.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace tpos;
using namespace std::chrono_literals;

class PeriodicSyncTest : public SyncFixture {
protected:
    void make(std::chrono::milliseconds interval) {
        auto repository = std::make_shared<PosBootstrapRepository>(api, store, queue, clock);
        bootstrap = std::make_shared<PosBootstrapController>(repository, clock);
        periodic = std::make_shared<PeriodicSyncController>(
            PeriodicSyncController::Collaborators{sync, api, bootstrap}, interval);
        steps = std::make_unique<QSignalSpy>(periodic.get(), &PeriodicSyncController::stepFinished);
    }
    // The server accepts this device and register.
    static BackofficeReply contextValid(int delayMs = 0) {
        BackofficeReply reply = TestBackoffice::ok(BackofficeJson::object());
        reply.delayMs = delayMs;
        return reply;
    }
    int requestsTo(const char* path) const { return static_cast<int>(backoffice->requestsTo(path).size()); }
    void waitForSteps(int count) {
        ASSERT_TRUE(waitUntil([&] { return steps->count() >= count; }));
    }

    std::shared_ptr<PosBootstrapController> bootstrap;
    std::shared_ptr<PeriodicSyncController> periodic;
    std::unique_ptr<QSignalSpy> steps;
};

TEST_F(PeriodicSyncTest, TicksWhileASellingScreenIsShownAndStopsWhenTheLastOneHides) {
    make(40ms);
    backoffice->script("GET", "/api/pos/context", contextValid(), -1);
    periodic->sellingScreenShown();
    periodic->sellingScreenShown(); // moving to another selling screen
    periodic->sellingScreenHidden();
    waitForSteps(3);
    EXPECT_GE(requestsTo("/api/pos/context"), 3);
    EXPECT_GE(requestsTo("/api/pos/sync/pull"), 1);

    periodic->sellingScreenHidden();
    // A step that was running when the screen hid ends by itself; after that nothing is sent.
    ASSERT_TRUE(waitUntil([&] { return periodic->runningSteps() == 0; }));
    // No screen shows, so the timer is stopped: with no step running nothing more is sent.
    EXPECT_FALSE(periodic->isActive());
    backoffice->clearRequests();
    const int finished = steps->count();
    QCoreApplication::processEvents();
    EXPECT_TRUE(backoffice->requests().isEmpty());
    EXPECT_EQ(steps->count(), finished) << "no step started after the last screen hid";
}

TEST_F(PeriodicSyncTest, OfflineTicksSendNothing) {
    connectivity->setConnected(false);
    make(20ms);
    periodic->sellingScreenShown();
    waitForSteps(3);
    periodic->sellingScreenHidden();
    EXPECT_TRUE(backoffice->requests().isEmpty());
}

// What the context check's answer does to one step.
TEST_F(PeriodicSyncTest, TheContextCheckDecidesTheStep) {
    const struct {
        const char* what;
        BackofficeReply context;
        bool pulledChanges;
        bool synchronises;
        bool loadsContext;
    } cases[] = {
        {"403: the register is refused", TestBackoffice::fail(403, "register_revoked", "No"), false, false,
         true},
        {"401: signed out", TestBackoffice::fail(401, "unauthenticated", "No"), false, false, true},
        {"503: try again next tick", TestBackoffice::fail(503, "down", "Down"), false, false, false},
        {"valid, changes pulled", contextValid(), true, true, true},
        {"valid, nothing pulled", contextValid(), false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        make(1h);
        backoffice->clearRequests();
        if (c.pulledChanges)
            backoffice->state().changes.push_back(
                BackofficeJson{{"entity_type", "widget"}, {"id", 1}, {"payload", {{"id", 1}}}});
        backoffice->script("GET", "/api/pos/context", c.context);
        periodic->sellingScreenShown();
        waitForSteps(1);
        EXPECT_EQ(requestsTo("/api/pos/sync/pull"), c.synchronises ? 1 : 0);
        EXPECT_EQ(requestsTo("/api/pos/bootstrap"), c.loadsContext ? 1 : 0);
        periodic->sellingScreenHidden();
    }
}

TEST_F(PeriodicSyncTest, AStepThatEndsAfterTheScreenHidTakesNoFurtherAction) {
    make(1h);
    backoffice->state().changes.push_back(
        BackofficeJson{{"entity_type", "widget"}, {"id", 1}, {"payload", {{"id", 1}}}});
    backoffice->script("GET", "/api/pos/context", contextValid(200));
    periodic->sellingScreenShown();
    periodic->sellingScreenHidden();
    waitForSteps(1);
    EXPECT_EQ(requestsTo("/api/pos/sync/pull"), 1) << "the running synchronisation finishes";
    EXPECT_EQ(requestsTo("/api/pos/bootstrap"), 0)
        << "but the context is not reloaded for a screen that is gone";
}

// A change made away from the selling screens (a void on the invoice list) is sent by one step
// started on the spot, with no selling screen shown; offline that step sends nothing.
TEST_F(PeriodicSyncTest, SendNowPushesTheQueueWithNoSellingScreenShown) {
    make(1h);
    backoffice->script("GET", "/api/pos/context", contextValid(), -1);
    const tpos::OfflineQueueEntry queued = addSale(QStringLiteral("sale-away-from-the-till"));
    ASSERT_FALSE(periodic->isActive());

    connectivity->setConnected(false);
    await(periodic->sendNow());
    EXPECT_TRUE(backoffice->requests().isEmpty()) << "offline: nothing is tried";
    EXPECT_EQ(entry(queued).status, SyncStatus::pending);

    connectivity->setConnected(true);
    await(periodic->sendNow());
    EXPECT_EQ(pushRequests(), 1);
    EXPECT_EQ(entry(queued).status, SyncStatus::synced);
    EXPECT_FALSE(periodic->isActive()) << "the timer of the selling screens stays off";
}
