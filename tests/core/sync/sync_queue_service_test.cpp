#include "core/errors/app_logger.h"
#include "core/offline/memory_offline_store.h"
#include "core/sync/sync_queue_service.h"
#include "support/async_test.h"

#include <gtest/gtest.h>

using namespace tpos;

namespace {

struct ScheduleFixture : ::testing::Test {
    std::shared_ptr<MemoryOfflineStore> store = std::make_shared<MemoryOfflineStore>();
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(UtcTime::fromMillis(1714557600000));
    std::shared_ptr<OfflineQueue> queue = std::make_shared<OfflineQueue>(
        store,
        [n = std::make_shared<int>(0)] { return QStringLiteral("e%1").arg(++*n, 2, 10, QLatin1Char('0')); },
        clock);
    SyncQueueService service{queue, clock};

    // Entries are created one second apart, so creation order is their age.
    OfflineQueueEntry add(const char* type, const char* operation, const char* uuid,
                          Json payload = Json::object()) {
        auto entry = await(queue->enqueue(QString::fromLatin1(type), QString::fromLatin1(uuid),
                                          QString::fromLatin1(operation), std::move(payload),
                                          QStringLiteral("key-%1").arg(++_keys)));
        clock->advanceSeconds(1);
        return entry;
    }
    void setStatus(const OfflineQueueEntry& entry, SyncStatus status) {
        const auto current = await(queue->find(entry.id));
        await(queue->update(current->copyWith(status)));
    }
    void accept(const std::vector<OfflineQueueEntry>& entries) {
        for (const auto& entry : entries)
            setStatus(entry, SyncStatus::synced);
    }
    std::vector<QString> dueIds() {
        std::vector<QString> ids;
        for (const auto& entry : await(service.pending()))
            ids.push_back(entry.id);
        return ids;
    }
    OfflineQueueEntry stored(const OfflineQueueEntry& entry) { return *await(queue->find(entry.id)); }

private:
    int _keys = 0;
};

using Ids = std::vector<QString>;

} // namespace

TEST_F(ScheduleFixture, AnOfflineShiftGoesOutOpeningSalesClose) {
    const auto open = add("pos_shift", "open", "s-1");
    const auto close = add("pos_shift", "close", "s-1");
    const auto sale1 = add("pos_invoice", "create", "i-1", Json{{"shift_uuid", "s-1"}});
    const auto sale2 = add("pos_invoice", "create", "i-2", Json{{"shift_uuid", "s-1"}});
    const auto sale3 = add("pos_invoice", "create", "i-3", Json{{"shift_uuid", "s-1"}});

    EXPECT_EQ(dueIds(), Ids{open.id}) << "sales wait for their shift, the close for everything";
    accept({open});
    EXPECT_EQ(dueIds(), (Ids{sale1.id, sale2.id, sale3.id})) << "oldest first; the close waits for the sales";
    accept({sale1, sale2, sale3});
    EXPECT_EQ(dueIds(), Ids{close.id});
}

TEST_F(ScheduleFixture, ASaleNamingItsShiftByIdHoldsOnlyTheClose) {
    const auto close = add("pos_shift", "close", "s-1");
    const auto sale = add("pos_invoice", "create", "i-1", Json{{"shift_id", "s-1"}});
    EXPECT_EQ(dueIds(), Ids{sale.id}) << "a sale waits only for an opening named by shift_uuid";
    accept({sale});
    EXPECT_EQ(dueIds(), Ids{close.id});
}

// A shift opened offline and numbered 301 since is closed under its number; its opening and sales
// went into the queue under the local id, which the close names as its shift_uuid.
TEST_F(ScheduleFixture, ACloseUnderTheServersNumberWaitsForWhatWasQueuedUnderTheLocalId) {
    const auto open = add("pos_shift", "open", "s-1");
    const auto sale = add("pos_invoice", "create", "i-1", Json{{"shift_uuid", "s-1"}, {"shift_id", nullptr}});
    const auto close = add("pos_shift", "close", "301", Json{{"shift_id", 301}, {"shift_uuid", "s-1"}});
    const auto later = add("pos_invoice", "create", "i-2", Json{{"shift_id", 301}, {"shift_uuid", nullptr}});
    EXPECT_EQ(dueIds(), (Ids{open.id, later.id}));
    accept({open, later});
    EXPECT_EQ(dueIds(), Ids{sale.id}) << "the close waits for the sale queued under the local id";
    accept({sale});
    EXPECT_EQ(dueIds(), Ids{close.id});
}

TEST_F(ScheduleFixture, AStuckPrerequisiteHoldsItsDependantsBack) {
    const auto open = add("pos_shift", "open", "s-1");
    const auto sale = add("pos_invoice", "create", "i-1", Json{{"shift_uuid", "s-1"}});
    for (SyncStatus status : {SyncStatus::blocked, SyncStatus::conflict, SyncStatus::failed}) {
        setStatus(open, status);
        const Ids due = dueIds();
        EXPECT_EQ(std::count(due.begin(), due.end(), sale.id), 0) << syncStatusName(status).toStdString();
    }
    await(queue->remove(open.id));
    EXPECT_EQ(dueIds(), Ids{sale.id}) << "a prerequisite no longer queued holds nothing back";
}

TEST_F(ScheduleFixture, TheNewestPrerequisiteEntryCounts) {
    const auto oldOpen = add("pos_shift", "open", "s-1");
    const auto newOpen = add("pos_shift", "open", "s-1");
    const auto sale = add("pos_invoice", "create", "i-1", Json{{"shift_uuid", "s-1"}});
    setStatus(oldOpen, SyncStatus::blocked);
    setStatus(newOpen, SyncStatus::synced);
    EXPECT_EQ(dueIds(), Ids{sale.id}) << "the newest opening is synced";
    setStatus(oldOpen, SyncStatus::synced);
    setStatus(newOpen, SyncStatus::blocked);
    EXPECT_EQ(dueIds(), Ids{}) << "the newest opening is blocked, whatever the older one did";
}

TEST_F(ScheduleFixture, InvoiceChangesWaitForTheInvoiceUnlessTheServerKnowsIt) {
    add("pos_invoice", "create", "i-1");
    const auto create = stored(await(queue->all()).front());
    setStatus(create, SyncStatus::failed); // failed, with no next attempt: due itself
    const struct {
        const char* operation;
        Json payload;
        bool due;
        const char* why;
    } cases[] = {
        {"refund", Json{{"invoice_id", 77}, {"invoice_uuid", "i-1"}}, true,
         "the server has numbered the invoice"},
        {"refund", Json{{"invoice_uuid", "i-1"}}, false, "its creation is not synced"},
        {"void", Json{{"local_offline_uuid", "i-1"}}, false, "the invoice named by local_offline_uuid"},
        {"update", Json{{"invoice_id", ""}, {"invoice_uuid", "i-1"}}, false,
         "an empty invoice_id names nothing"},
        {"refund", Json{{"invoice_uuid", "i-9"}}, true, "its invoice has no creation entry in the queue"},
        {"void", Json{{"invoice_uuid", ""}, {"local_offline_uuid", "i-1"}}, true,
         "an empty invoice_uuid is taken"},
        {"void", Json::object(), true, "no invoice named at all"},
    };
    for (const auto& c : cases) {
        const auto change = add("pos_invoice", c.operation, "x", c.payload);
        const Ids due = dueIds();
        EXPECT_EQ(std::count(due.begin(), due.end(), change.id), c.due ? 1 : 0) << c.why;
        await(queue->remove(change.id));
    }
}

TEST_F(ScheduleFixture, OrdersByPriorityThenAge) {
    const auto other = add("customer", "update", "c-1");
    const auto stock = add("stock_movement", "create", "m-1");
    const auto inventory = add("inventory_transaction", "create", "t-1");
    const auto close = add("pos_shift", "close", "s-9");
    const auto voided = add("pos_invoice", "void", "i-8");
    const auto refund = add("pos_invoice", "refund", "i-7");
    const auto coupon = add("coupon_redemption", "create", "k-1");
    const auto change = add("pos_invoice", "update", "i-6");
    const auto sale = add("pos_invoice", "create", "i-5");
    const auto open = add("pos_shift", "open", "s-2");
    const auto oddCase = add("POS_SHIFT", "open", "s-3");
    EXPECT_EQ(dueIds(), (Ids{open.id, sale.id, coupon.id, change.id, refund.id, voided.id, close.id, stock.id,
                             inventory.id, other.id, oddCase.id}))
        << "types and operations compare with their letter case";
    EXPECT_EQ(SyncQueueService::priorityOf(coupon), SyncQueueService::priorityOf(change));
}

TEST_F(ScheduleFixture, FailuresBackOffThenBlock) {
    const auto entry = add("pos_invoice", "create", "i-1");
    const Ids expectedDelays{"2", "4", "8", "16", "32", "64", "128"};
    for (int failure = 1; failure <= 7; ++failure) {
        SCOPED_TRACE(failure);
        const auto before = stored(entry);
        await(service.markFailed(before, QStringLiteral("timeout")));
        const auto after = stored(entry);
        EXPECT_EQ(after.status, SyncStatus::failed);
        EXPECT_EQ(after.attempts, failure);
        const std::int64_t delay = (after.nextAttemptAt->micros() - clock->now().micros()) / 1000000;
        EXPECT_EQ(QString::number(delay), expectedDelays[static_cast<std::size_t>(failure - 1)]);
        clock->advanceSeconds(delay - 1);
        EXPECT_EQ(dueIds(), Ids{}) << "not yet due a second early";
        clock->advanceSeconds(1);
        EXPECT_EQ(dueIds(), Ids{entry.id}) << "due at the next attempt time itself";
    }
    await(service.markFailed(stored(entry), QStringLiteral("still down")));
    const auto blocked = stored(entry);
    EXPECT_EQ(blocked.status, SyncStatus::blocked);
    EXPECT_EQ(blocked.attempts, 8);
    EXPECT_EQ(blocked.blockedReason, QStringLiteral("automatic_retry_limit_reached"));
    EXPECT_FALSE(blocked.nextAttemptAt.has_value());
    EXPECT_EQ(blocked.errorMessage, QStringLiteral("still down"));
    clock->advanceSeconds(100000);
    EXPECT_EQ(dueIds(), Ids{});

    await(service.retryManually(entry.id));
    const auto retried = stored(entry);
    EXPECT_EQ(retried.status, SyncStatus::pending);
    EXPECT_EQ(retried.attempts, 0);
    EXPECT_FALSE(retried.errorMessage || retried.nextAttemptAt || retried.blockedReason);
    await(service.markFailed(retried, std::nullopt));
    EXPECT_EQ(stored(entry).nextAttemptAt, clock->now().addSeconds(2)) << "a fresh count starts at 2 seconds";
}

TEST_F(ScheduleFixture, WhichEntriesAreRetriedAutomatically) {
    const struct {
        SyncStatus status;
        int attempts;
        bool due;
        const char* why;
    } cases[] = {
        {SyncStatus::pending, 0, true, "new"},
        {SyncStatus::syncing, 1, true, "left by an interrupted run"},
        {SyncStatus::failed, 7, true, "below the limit, no next attempt time"},
        {SyncStatus::pending, 9, false, "past the limit, whatever the status"},
        {SyncStatus::failed, 8, false, "at the limit"},
        {SyncStatus::conflict, 1, false, "waits for a person"},
        {SyncStatus::blocked, 0, false, "waits for a manual retry"},
        {SyncStatus::synced, 0, false, "done"},
    };
    for (const auto& c : cases) {
        const auto entry = add("pos_invoice", "create", "i");
        await(queue->update(entry.copyWith(c.status, {.attempts = c.attempts})));
        EXPECT_EQ(dueIds().size(), c.due ? 1u : 0u) << c.why;
        await(queue->remove(entry.id));
    }
}

TEST_F(ScheduleFixture, FailureTextIsKeptShortAndAMissingOneKeepsThePrevious) {
    const auto entry = add("pos_invoice", "create", "i-1");
    await(service.markFailed(entry, QString(600, QLatin1Char('x'))));
    EXPECT_EQ(stored(entry).errorMessage->size(), 500);
    await(service.markFailed(stored(entry), std::nullopt));
    EXPECT_EQ(stored(entry).errorMessage->size(), 500) << "no error given: the previous text stays";
    EXPECT_EQ(stored(entry).attempts, 2);

    const QString emoji = QString(499, QLatin1Char('x')) + QString::fromUtf8("😀") + QStringLiteral("tail");
    EXPECT_EQ(SyncQueueService::safeError(emoji)->size(), 499) << "a character is never cut in half";
    EXPECT_EQ(SyncQueueService::safeError(QStringLiteral("401 for Bearer 12|abc: denied")),
              QStringLiteral("401 for Bearer [REDACTED] denied"))
        << "a token quoted in a failure never reaches the store";
}

TEST_F(ScheduleFixture, BackOffIsClampedAndCapped) {
    const struct {
        int attempt;
        std::int64_t seconds;
    } cases[] = {{0, 2}, {1, 2}, {2, 4}, {7, 128}, {9, 512}, {10, 900}, {11, 900}, {-3, 2}};
    for (const auto& c : cases)
        EXPECT_EQ(SyncQueueService::backoffSecondsFor(c.attempt), c.seconds) << c.attempt;
}

TEST_F(ScheduleFixture, ManualRetryLeavesSyncedAndUnknownEntriesAlone) {
    const auto entry = add("pos_invoice", "create", "i-1");
    setStatus(entry, SyncStatus::synced);
    await(service.retryManually(entry.id));
    EXPECT_EQ(stored(entry).status, SyncStatus::synced);
    await(service.retryManually(QStringLiteral("unknown")));
    EXPECT_EQ(await(queue->all()).size(), 1u);
}

TEST_F(ScheduleFixture, AnUnreadableEntryDoesNotStopTheOthers) {
    await(store->put(OfflineQueue::collection, "broken", Json{{"id", "broken"}, {"payload", "?"}}));
    std::vector<QString> logged;
    AppLogger::setSink([&](const QString& line) { logged.push_back(line); });
    const auto entry = add("pos_invoice", "create", "i-1");
    const Ids due = dueIds();
    AppLogger::setSink(nullptr);
    EXPECT_EQ(due, Ids{entry.id});
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_TRUE(logged[0].contains(QStringLiteral("key=broken")));
}
