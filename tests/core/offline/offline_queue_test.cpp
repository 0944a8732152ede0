#include "core/errors/app_logger.h"
#include "core/offline/memory_offline_store.h"
#include "core/offline/offline_queue.h"
#include "support/async_test.h"
#include "support/failing_offline_store.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace tpos;
using tpos::testing::FailingOfflineStore;
using namespace std::chrono_literals;

namespace {

UuidGenerator sequentialIds() {
    return [n = std::make_shared<int>(0)] { return QStringLiteral("id-%1").arg(++*n); };
}

struct QueueFixture : ::testing::Test {
    std::shared_ptr<MemoryOfflineStore> store = std::make_shared<MemoryOfflineStore>();
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(UtcTime::fromMillis(1714557600000));
    OfflineQueue queue{store, sequentialIds(), clock};

    OfflineQueueEntry enqueue(const char* type, const char* uuid, const char* operation,
                              std::optional<QString> key = std::nullopt, Json payload = Json::object()) {
        return await(queue.enqueue(QString::fromLatin1(type), QString::fromLatin1(uuid),
                                   QString::fromLatin1(operation), std::move(payload), std::move(key)));
    }
    std::size_t storedCount() { return await(store->getAll(OfflineQueue::collection)).size(); }
};

} // namespace

TEST_F(QueueFixture, EnqueueStoresAPendingEntryUnderItsId) {
    clock->set(UtcTime::fromMicros(1714557600123456));
    const auto entry = enqueue("pos_invoice", "inv-1", "create", std::nullopt, Json{{"total_fils", 1500}});
    EXPECT_EQ(entry.id, QStringLiteral("id-1"));
    EXPECT_EQ(entry.idempotencyKey, QStringLiteral("pos_invoice:create:inv-1"));
    EXPECT_EQ(entry.status, SyncStatus::pending);
    EXPECT_EQ(entry.attempts, 0);
    EXPECT_EQ(entry.createdAt, UtcTime::fromMicros(1714557600123456));
    const auto stored = await(store->get(OfflineQueue::collection, QStringLiteral("id-1")));
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(*stored, entry.toJson());
    EXPECT_EQ(await(queue.find(QStringLiteral("id-1"))), entry);
    EXPECT_FALSE(await(queue.find(QStringLiteral("nope"))).has_value());
}

TEST_F(QueueFixture, OneEntryPerIdempotencyKey) {
    const struct {
        const char* operation;
        std::optional<QString> firstKey, secondKey;
        std::size_t stored;
        const char* why;
    } cases[] = {
        {"update", QStringLiteral("k-1"), QStringLiteral("k-1"), 1, "same explicit key"},
        {"update", QStringLiteral("  "), std::nullopt, 1, "a blank key is no key: type:operation:entity"},
        {"update", QStringLiteral(" k-2 "), QStringLiteral("k-2"), 1, "the key is trimmed"},
        {"void", std::nullopt, std::nullopt, 1, "a void without a key matches the earlier void"},
        {"refund", std::nullopt, std::nullopt, 2, "a refund without a key never matches"},
        {"refund", QStringLiteral("r-1"), QStringLiteral("r-1"), 1, "a refund with its own key does"},
        {"update", QStringLiteral("k-3"), QStringLiteral("k-4"), 2, "different keys"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        await(store->clearAll());
        await(queue.reload());
        const auto first = enqueue("pos_invoice", "inv-1", c.operation, c.firstKey, Json{{"n", 1}});
        const auto second = enqueue("pos_invoice", "inv-1", c.operation, c.secondKey, Json{{"n", 2}});
        EXPECT_EQ(storedCount(), c.stored);
        if (c.stored == 1) {
            EXPECT_EQ(second, first);
            EXPECT_EQ(second.payload.at("n"), 1) << "the first payload is kept";
        }
    }
}

TEST_F(QueueFixture, ASyncedEntryKeepsItsKeyTaken) {
    const auto entry = enqueue("pos_shift", "s-1", "open");
    await(queue.update(entry.copyWith(SyncStatus::synced)));
    const auto again = enqueue("pos_shift", "s-1", "open");
    EXPECT_EQ(again.id, entry.id);
    EXPECT_EQ(again.status, SyncStatus::synced);
    EXPECT_EQ(storedCount(), 1u);
}

TEST_F(QueueFixture, KeysAreSeenAcrossQueuesOverOneStore) {
    OfflineQueue other{store, sequentialIds(), clock};
    await(other.index()); // built before the first queue adds anything
    const auto first = enqueue("pos_shift", "s-1", "close");
    const auto second = await(other.enqueue(QStringLiteral("pos_shift"), QStringLiteral("s-1"),
                                            QStringLiteral("close"), Json::object()));
    EXPECT_EQ(second.id, first.id);
    EXPECT_EQ(storedCount(), 1u);
}

// Reads and writes answer late, so work that is not serialised would interleave.
std::shared_ptr<FailingOfflineStore> slowStore() {
    auto store = std::make_shared<FailingOfflineStore>();
    store->delay = 2ms;
    return store;
}

TEST(OfflineQueue, AdditionsIssuedTogetherAreSerialisedAcrossQueues) {
    auto store = slowStore();
    OfflineQueue a{store};
    OfflineQueue b{store};
    auto together = [&]() -> QCoro::Task<std::pair<OfflineQueueEntry, OfflineQueueEntry>> {
        auto first = a.enqueue(QStringLiteral("pos_invoice"), QStringLiteral("inv-1"),
                               QStringLiteral("update"), Json{{"n", 1}}, QStringLiteral("k"));
        auto second = b.enqueue(QStringLiteral("pos_invoice"), QStringLiteral("inv-1"),
                                QStringLiteral("update"), Json{{"n", 2}}, QStringLiteral("k"));
        auto firstEntry = co_await std::move(first);
        auto secondEntry = co_await std::move(second);
        co_return std::make_pair(firstEntry, secondEntry);
    };
    const auto [first, second] = await(together());
    EXPECT_EQ(second.id, first.id) << "the second addition found the first";
    EXPECT_EQ(await(store->getAll(OfflineQueue::collection)).size(), 1u);
}

TEST(OfflineQueue, AStoreFailureReachesItsCallerOnlyAndTheQueueGoesOn) {
    auto store = slowStore();
    OfflineQueue queue{store};
    store->failPutsTo();
    EXPECT_THROW(await(queue.enqueue(QStringLiteral("pos_shift"), QStringLiteral("s-1"),
                                     QStringLiteral("open"), Json::object())),
                 std::runtime_error);
    EXPECT_TRUE(await(queue.all()).empty()) << "nothing written";
    store->heal();
    const auto entry = await(queue.enqueue(QStringLiteral("pos_shift"), QStringLiteral("s-1"),
                                           QStringLiteral("open"), Json::object()));
    EXPECT_EQ(entry.status, SyncStatus::pending) << "the failed key was not taken";
    EXPECT_EQ(await(queue.all()).size(), 1u);
}

TEST_F(QueueFixture, RefusesAPayloadThatIsNotAnObject) {
    EXPECT_THROW(enqueue("pos_shift", "s-1", "open", std::nullopt, Json::array()), std::invalid_argument);
    EXPECT_EQ(storedCount(), 0u);
    EXPECT_EQ(enqueue("pos_shift", "s-1", "open", std::nullopt, Json()).payload, Json::object())
        << "null is empty";
}

TEST_F(QueueFixture, AllListsNewestFirstAndSkipsWhatItCannotRead) {
    enqueue("pos_shift", "s-1", "open");
    clock->advanceSeconds(5);
    enqueue("pos_invoice", "inv-1", "create");
    await(store->put(OfflineQueue::collection, "undated", Json{{"id", "undated"}}));
    await(
        store->put(OfflineQueue::collection, "broken", Json{{"id", "broken"}, {"payload", "not an object"}}));
    await(store->put(OfflineQueue::collection, "nameless", Json{{"operation", "create"}}));

    std::vector<QString> logged;
    AppLogger::setSink([&](const QString& line) { logged.push_back(line); });
    const auto entries = await(queue.all());
    AppLogger::setSink(nullptr);

    ASSERT_EQ(entries.size(), 3u) << "the broken record and the one without an id are passed over";
    EXPECT_EQ(entries[0].id, QStringLiteral("id-2"));
    EXPECT_EQ(entries[1].id, QStringLiteral("id-1"));
    EXPECT_EQ(entries[2].id, QStringLiteral("undated")) << "no creation time sorts last";
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_TRUE(logged[0].contains(QStringLiteral("offline_queue.entry_skipped key=broken")))
        << logged[0].toStdString();
    EXPECT_THROW(await(queue.find(QStringLiteral("broken"))), OfflineStoreFormatError)
        << "asked for by id, the fault is reported";
}

TEST_F(QueueFixture, UpdateAndRemoveKeepTheIndexInStep) {
    const auto entry = enqueue("pos_invoice", "inv-1", "create");
    const OfflineQueueIndex* index = await(queue.index());
    EXPECT_TRUE(index->unsynced().contains(entry.id));
    EXPECT_EQ(index->newestStatus("pos_invoice", "create", "inv-1"), SyncStatus::pending);

    await(queue.update(entry.copyWith(SyncStatus::synced)));
    EXPECT_FALSE(index->unsynced().contains(entry.id)) << "accepted entries leave the unsynced set";
    EXPECT_EQ(index->newestStatus("pos_invoice", "create", "inv-1"), SyncStatus::synced);

    OfflineQueueEntry stranger = entry;
    stranger.id = QStringLiteral("not-stored");
    stranger.idempotencyKey = QStringLiteral("other");
    await(queue.update(stranger));
    EXPECT_TRUE(await(queue.find(QStringLiteral("not-stored"))).has_value())
        << "update of an unknown id creates it";
    EXPECT_EQ(index->idForKey(QStringLiteral("other")), QStringLiteral("not-stored"));

    await(queue.remove(entry.id));
    await(queue.remove(QStringLiteral("never-there")));
    EXPECT_FALSE(await(queue.find(entry.id)).has_value());
    EXPECT_FALSE(index->idForKey(entry.idempotencyKey).has_value());
    EXPECT_EQ(enqueue("pos_invoice", "inv-1", "create").id, QStringLiteral("id-2"))
        << "a removed key is free again";
}

TEST_F(QueueFixture, TheIndexIsBuiltFromStoredRecordsAndReloadedOnRequest) {
    OfflineQueueEntry stored;
    stored.id = QStringLiteral("old");
    stored.idempotencyKey = QStringLiteral("pos_shift:open:s-1");
    stored.entityType = QStringLiteral("pos_shift");
    stored.operation = QStringLiteral("open");
    stored.entityUuid = QStringLiteral("s-1");
    await(store->put(OfflineQueue::collection, stored.id, stored.toJson()));
    await(store->put(OfflineQueue::collection, "broken", Json{{"id", "broken"}, {"payload", 5}}));

    AppLogger::setSink([](const QString&) {});
    EXPECT_EQ(enqueue("pos_shift", "s-1", "open").id, QStringLiteral("old")) << "found in the stored queue";
    AppLogger::setSink(nullptr);

    // A rewrite straight in the store (as a data fix at start-up does) is seen after a reload.
    await(store->remove(OfflineQueue::collection, QStringLiteral("old")));
    OfflineQueueEntry rekeyed = stored;
    rekeyed.id = QStringLiteral("new");
    rekeyed.idempotencyKey = QStringLiteral("rekeyed");
    await(store->put(OfflineQueue::collection, rekeyed.id, rekeyed.toJson()));
    AppLogger::setSink([](const QString&) {});
    await(queue.reload());
    AppLogger::setSink(nullptr);
    const OfflineQueueIndex* index = await(queue.index());
    EXPECT_FALSE(index->contains(QStringLiteral("old")));
    EXPECT_EQ(index->idForKey(QStringLiteral("rekeyed")), QStringLiteral("new"));
    EXPECT_EQ(index->size(), 1);
}

TEST_F(QueueFixture, AnEntryRemovedBehindTheQueueDoesNotHoldItsKey) {
    const auto entry = enqueue("pos_shift", "s-1", "open");
    await(store->clearAll());
    const auto again = enqueue("pos_shift", "s-1", "open");
    EXPECT_NE(again.id, entry.id);
    EXPECT_EQ(storedCount(), 1u);
}
