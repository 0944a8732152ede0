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
    std::shared_ptr<ManualClock> clock =
        std::make_shared<ManualClock>(UtcTime::fromMillis(1'700'000'000'000));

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
    EXPECT_EQ(await(worker->flush(true)), 0); // builds the index once
    const int getsBefore = store->calls(StoreCall::Kind::get);
    const int scansBefore = store->calls(StoreCall::Kind::getAllEntries);
    for (int tick = 0; tick < 20; ++tick)
        EXPECT_EQ(await(worker->flush(tick % 5 == 0)), 0);
    EXPECT_EQ(store->calls(StoreCall::Kind::getAllEntries) - scansBefore, 0)
        << "no tick lists the stored jobs again";
    EXPECT_EQ(store->calls(StoreCall::Kind::get) - getsBefore, 0) << "nothing due: no job is read";

    // A job added through the printer service's path is due at once; its run fails it (no printer).
    await(PrintJobStore(store, clock).put(job(QStringLiteral("new"), LocalPrintJobStatus::pending, 0)));
    EXPECT_EQ(await(worker->flush()), 0);
    EXPECT_EQ(await(PrintJobStore(store, clock).find(QStringLiteral("new")))->status,
              LocalPrintJobStatus::failed);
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

// The index reads a job's status and times from the two ends of its stored text, skipping the
// payload; whatever the text holds, it must read what decoding the whole record reads.
TEST_F(PrintJobStoreTest, TheIndexReadsAStoredTextAsTheDecodedRecordReadsIt) {
    LocalPrintJob written = job(QStringLiteral("receipt:inv-1:p1"), LocalPrintJobStatus::completed, 60);
    written.lastAttemptAt = written.createdAt.addSeconds(1);
    written.payload =
        Json::parse(R"({"printer":{"id":"p1"},"receipt":{"created_at":"1999-01-01T00:00:00.000Z",
        "status":"pending","note":"a \"quoted\",\"created_at\":\"2001-01-01T00:00:00.000Z\"} text"}})");
    LocalPrintJob failed = job(QStringLiteral("failed-1"), LocalPrintJobStatus::failed, 30);
    failed.lastError = QStringLiteral(R"(Printer "Front" said: ,"created_at":"2000-01-01T00:00:00.000Z"})");
    failed.lastAttemptAt = failed.createdAt.addSeconds(5);
    LocalPrintJob coded = job(QStringLiteral("failed-2"), LocalPrintJobStatus::failed, 20);
    coded.lastError = QStringLiteral("print_connection_failed");
    coded.lastErrorValues =
        Json{{"detail", R"(said ,"created_at":"2000-01-01T00:00:00.000Z","status":"pending"})"}};
    coded.lastAttemptAt = coded.createdAt.addSeconds(5);
    Json reordered = Json::parse(R"({"status":"printed","id":"reordered","payload":{"created_at":
        "1999-01-01T00:00:00.000Z","status":"failed","last_attempt_at":null,"completed_at":null},
        "created_at":"2026-12-01T10:00:00.000Z","completed_at":"2026-12-01T10:00:02.000Z","last_attempt_at":null})");
    Json nestedOnly = Json::parse(R"({"id":"nested","payload":{"x":1,"created_at":"1999-01-01T00:00:00.000Z",
        "status":"failed","last_attempt_at":null,"completed_at":null}})");
    Json statusFirst = Json::parse(R"({"id":"status-first","status":"completed","payload":{},
        "created_at":"2026-12-01T10:00:00.000Z","last_attempt_at":null,"completed_at":null})");
    Json numericId = written.toJson();
    numericId["id"] = 42;
    Json older = Json::parse(R"({"id":"older","document_type":"receipt","status":" Canceled ",
        "created_at":"2026-11-30 10:00:00","payload":{}})");
    const struct {
        Json record;
        const char* why;
    } cases[] = {
        {written.toJson(), "as the job store writes it, with a payload that quotes the tail's keys"},
        {failed.toJson(), "an error text that quotes the tail's keys"},
        {coded.toJson(), "a failure's values that quote the tail's keys"},
        {reordered, "keys in another order: the status comes first"},
        {nestedOnly, "no top-level times: the payload's keys are not the record's"},
        {statusFirst, "the id first, but the status before the payload"},
        {numericId, "a numeric id"},
        {older, "an older record, without most keys"},
    };
    const UtcTime now = clock->now();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const LocalPrintJob decoded = LocalPrintJob::fromJson(c.record, now);
        const std::optional<PrintJobIndex::Facts> facts =
            PrintJobIndex::Facts::fromStoredText(c.record.dump(), now);
        ASSERT_TRUE(facts.has_value());
        const PrintJobIndex::Facts expected = PrintJobIndex::Facts::of(decoded);
        EXPECT_EQ(facts->id, expected.id);
        EXPECT_EQ(facts->status, expected.status);
        EXPECT_EQ(facts->createdAt, expected.createdAt);
        EXPECT_EQ(facts->finishedAt, expected.finishedAt);
    }
    EXPECT_FALSE(PrintJobIndex::Facts::fromStoredText(R"({"id":"","status":"pending"})", now)) << "no id";
    EXPECT_FALSE(PrintJobIndex::Facts::fromStoredText("[1,2]", now)) << "not a record";
    EXPECT_THROW(PrintJobIndex::Facts::fromStoredText(R"({"id":"x","payload":{)", now),
                 OfflineStoreFormatError);
}

// The queue page shows a page of jobs, newest first: only that page is read.
TEST_F(PrintJobStoreTest, APageOfTheNewestJobsReadsOnlyThatPage) {
    for (int n = 0; n < 45; ++n) {
        const LocalPrintJob stored =
            job(QStringLiteral("job-%1").arg(n, 2, 10, QLatin1Char('0')),
                n % 3 ? LocalPrintJobStatus::completed : LocalPrintJobStatus::failed, 1000 - n);
        await(store->put(LocalPrintJob::collection, stored.id, stored.toJson()));
    }
    PrintJobStore jobs(store, clock);
    EXPECT_EQ(await(jobs.count()), 45);
    const int getsBefore = store->calls(StoreCall::Kind::get);
    const std::vector<LocalPrintJob> first = await(jobs.newestFirst(0, 20));
    EXPECT_EQ(store->calls(StoreCall::Kind::get) - getsBefore, 20);
    ASSERT_EQ(first.size(), 20u);
    EXPECT_EQ(first.front().id, "job-44");
    EXPECT_EQ(first.back().id, "job-25");
    const std::vector<LocalPrintJob> last = await(jobs.newestFirst(40, 20));
    ASSERT_EQ(last.size(), 5u);
    EXPECT_EQ(last.back().id, "job-00");
    EXPECT_TRUE(await(jobs.newestFirst(45, 20)).empty());

    await(store->remove(LocalPrintJob::collection, QStringLiteral("job-44"))); // behind the index's back
    EXPECT_EQ(await(jobs.newestFirst(0, 1)).size(), 0u) << "a job gone is left out";
    EXPECT_EQ(await(jobs.count()), 44);
}
