#include "shared/services/printing/runs/print_job_store.h"

#include "core/offline/memory_offline_store.h"
#include "shared/services/printing/runs/print_queue_worker.h"
#include "shared/services/printing/runs/print_run.h"
#include "support/async_test.h"
#include "support/failing_offline_store.h"
#include "support/fake_raw_printer_channel.h"

#include <gtest/gtest.h>

using namespace tpos;
using tpos::testing::FailingOfflineStore;
using tpos::testing::StoreCall;

namespace {

class PrintJobStoreTest : public ::testing::Test {
public:
    std::shared_ptr<FailingOfflineStore> store = std::make_shared<FailingOfflineStore>();
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(UtcTime::fromMillis(1'700'000'000'000));

    LocalPrintJob job(const QString& id, LocalPrintJobStatus status, std::int64_t ageSeconds) {
        LocalPrintJob made;
        made.id = id;
        made.type = QStringLiteral("test_print");
        made.payload = Json::object({{"printer", nullptr}});
        made.createdAt = clock->now().addSeconds(-ageSeconds);
        made.status = status;
        if (status == LocalPrintJobStatus::completed) made.completedAt = made.createdAt.addSeconds(1);
        return made;
    }
    std::shared_ptr<PrintRun> run() {
        return std::make_shared<PrintRun>(store, std::make_shared<FakeRawPrinterChannel>(), clock);
    }
};

} // namespace

TEST_F(PrintJobStoreTest, ATickReadsWhatIsDueNotWhatIsStored) {
    for (int n = 0; n < 500; ++n) {
        const LocalPrintJob done = job(QStringLiteral("done-%1").arg(n), LocalPrintJobStatus::completed, 600);
        await(store->put(LocalPrintJob::collection, done.id, done.toJson()));
    }
    auto worker = std::make_shared<PrintQueueWorker>(run());
    EXPECT_EQ(await(worker->flush(true, true)), 0); // builds the index once
    const int getsBefore = store->calls(StoreCall::Kind::get);
    const int scansBefore = store->calls(StoreCall::Kind::getAllEntries);
    for (int tick = 0; tick < 20; ++tick)
        EXPECT_EQ(await(worker->flush(true, tick % 5 == 0)), 0);
    EXPECT_EQ(store->calls(StoreCall::Kind::getAllEntries) - scansBefore, 0) << "no tick lists the stored jobs again";
    EXPECT_EQ(store->calls(StoreCall::Kind::get) - getsBefore, 0) << "nothing due: no job is read";

    // A job added through the printer service's path is due at once; its run fails it (no printer).
    await(PrintJobStore(store, clock).put(job(QStringLiteral("new"), LocalPrintJobStatus::pending, 0)));
    EXPECT_EQ(await(worker->flush(true, false)), 0);
    EXPECT_EQ(await(PrintJobStore(store, clock).find(QStringLiteral("new")))->status, LocalPrintJobStatus::failed);
    EXPECT_LT(store->calls(StoreCall::Kind::get) - getsBefore, 10);
}

TEST_F(PrintJobStoreTest, FinishedJobsGoAfterTheRetentionAndTheRestStays) {
    struct Case {
        const char* id;
        LocalPrintJobStatus status;
        std::int64_t ageDays;
        bool kept;
    };
    const Case cases[] = {
        {"completed-31d", LocalPrintJobStatus::completed, 31, false},
        {"cancelled-31d", LocalPrintJobStatus::cancelled, 31, false},
        {"completed-29d", LocalPrintJobStatus::completed, 29, true},
        {"failed-90d", LocalPrintJobStatus::failed, 90, true}, // waits for the cashier
        {"pending-90d", LocalPrintJobStatus::pending, 90, true},
        {"printing-90d", LocalPrintJobStatus::printing, 90, true},
    };
    PrintJobStore jobs(store, clock);
    for (const Case& c : cases)
        await(jobs.put(job(QString::fromUtf8(c.id), c.status, c.ageDays * 24 * 3600)));
    EXPECT_EQ(await(run()->removeFinishedJobs()), 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(await(jobs.find(QString::fromUtf8(c.id))).has_value(), c.kept);
    }
}

TEST_F(PrintJobStoreTest, AStoreClearedBehindTheIndexIsFollowed) {
    PrintJobStore jobs(store, clock);
    await(jobs.put(job(QStringLiteral("a"), LocalPrintJobStatus::pending, 10)));
    await(jobs.put(job(QStringLiteral("b"), LocalPrintJobStatus::failed, 10)));
    await(store->clearAll()); // signing in to another account clears every collection
    EXPECT_TRUE(await(jobs.withStatus(LocalPrintJobStatus::pending)).empty());
    EXPECT_TRUE(await(jobs.withStatus(LocalPrintJobStatus::failed)).empty());

    await(jobs.put(job(QStringLiteral("c"), LocalPrintJobStatus::pending, 5)));
    await(jobs.put(job(QStringLiteral("d"), LocalPrintJobStatus::pending, 50)));
    const auto pending = await(jobs.withStatus(LocalPrintJobStatus::pending));
    ASSERT_EQ(pending.size(), 2u);
    EXPECT_EQ(pending[0].id, "d") << "oldest first";
}
