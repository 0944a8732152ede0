#include "core/errors/app_logger.h"
#include "core/offline/box_offline_store.h"
#include "core/storage/secure_store.h"
#include "core/sync/sync_queue_service.h"
#include "support/async_test.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tpos;

// The queue over the real encrypted box files: after a restart the index is rebuilt from the disk,
// so keys stay taken and unsent entries still go out.
TEST(SyncQueueRestart, TheQueueIsRebuiltFromTheBoxFiles) {
    QTemporaryDir dir;
    MemorySecureStore secure;
    auto clock = std::make_shared<ManualClock>(UtcTime::fromMillis(1714557600000));
    QString saleId;
    {
        auto store = std::make_shared<BoxOfflineStore>(await(OfflineDatabase::open(secure, dir.path())));
        auto queue = std::make_shared<OfflineQueue>(store, uuidV4, clock);
        const auto open = await(queue->enqueue(QStringLiteral("pos_shift"), QStringLiteral("s-1"),
                                               QStringLiteral("open"), Json::object()));
        clock->advanceSeconds(1);
        saleId = await(queue->enqueue(QStringLiteral("pos_invoice"), QStringLiteral("i-1"),
                                      QStringLiteral("create"), Json{{"shift_uuid", "s-1"}}))
                     .id;
        await(queue->update(open.copyWith(SyncStatus::synced)));
        // A record a failing disk or an old build left behind.
        await(
            store->put(OfflineQueue::collection, "broken", Json::parse(R"({"id":"broken","payload":[1]})")));
        await(store->flush());
    }

    auto store = std::make_shared<BoxOfflineStore>(await(OfflineDatabase::open(secure, dir.path())));
    auto queue = std::make_shared<OfflineQueue>(store, uuidV4, clock);
    SyncQueueService service{queue, clock};
    std::vector<QString> logged;
    AppLogger::setSink([&](const QString& line) { logged.push_back(line); });
    const auto due = await(service.pending());
    AppLogger::setSink(nullptr);
    ASSERT_EQ(due.size(), 1u) << "the opening is synced, so its sale goes; the broken record is passed over";
    EXPECT_EQ(due[0].id, saleId);
    EXPECT_EQ(logged.size(), 1u);

    const auto again = await(queue->enqueue(QStringLiteral("pos_shift"), QStringLiteral("s-1"),
                                            QStringLiteral("open"), Json::object()));
    EXPECT_EQ(again.status, SyncStatus::synced) << "the synced opening still holds its key";
    EXPECT_EQ(await(store->getAll(OfflineQueue::collection)).size(), 3u);
}
