#include "shared/services/printing/runs/print_run.h"

#include "app/app_startup.h"
#include "core/errors/app_exception.h"
#include "core/offline/box_offline_store.h"
#include "core/offline/memory_offline_store.h"
#include "core/storage/secure_store.h"
#include "core/utils/wake_signal.h"
#include "shared/services/printing/documents/receipt_settings.h"
#include "shared/services/printing/printers/printer_service.h"
#include "shared/services/printing/printers/queued_restaurant_order_printer.h"
#include "shared/services/printing/rendering/thermal_receipt_rasterizer.h"
#include "shared/services/printing/runs/print_queue_worker.h"
#include "shared/services/printing/transport/printer_connection_uri.h"
#include "shared/services/printing/transport/raw_printer_channel.h"
#include "support/async_test.h"
#include "support/esc_pos_stream_decoder.h"
#include "support/failing_offline_store.h"
#include "support/fake_raw_printer_channel.h"
#include "support/fake_thermal_printer.h"
#include "support/permission_cases.h"
#include "support/print_fixtures.h"
#include "support/sample_print_payloads.h"

#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <qcorosignal.h>

using namespace tpos;
using namespace std::chrono_literals;
using tpos::test::DecodedEscPos;
using tpos::test::FakeThermalPrinter;

namespace {

Json printerWithUri(const QString& uri) {
    Json printer = Json::object();
    printer["id"] = "p1";
    printer["name"] = "Front";
    printer["printer_type"] = "network";
    printer["connection_uri"] = uri;
    printer["settings_json"] = Json::object();
    printer["is_active"] = true;
    return printer;
}

// A host that answers once the test lets it (`release.wake()`).
class HeldChannel : public RawPrinterChannel {
public:
    QCoro::Task<QVariant> invokeMethod(QString, QVariant) override {
        ++calls;
        co_await qCoro(&release, &WakeSignal::woken);
        co_return QVariant();
    }
    WakeSignal release;
    int calls = 0;
};

class PrintRunTest : public ::testing::Test {
public:
    std::shared_ptr<MemoryOfflineStore> store = std::make_shared<MemoryOfflineStore>();
    std::shared_ptr<ManualClock> clock =
        std::make_shared<ManualClock>(UtcTime::fromMillis(1'700'000'000'000));
    std::shared_ptr<FakeRawPrinterChannel> host = std::make_shared<FakeRawPrinterChannel>();
    FakeThermalPrinter printer;
    int nextJob = 0;

    std::shared_ptr<PrintRun> makeRun(std::shared_ptr<RawPrinterChannel> channel = nullptr) {
        PrintRunOptions options;
        options.tcp.connect = 2000ms;
        options.tcp.flush = 400ms;
        options.channelTimeout = 300ms;
        return std::make_shared<PrintRun>(store, channel ? channel : host, clock, uuidV4, options);
    }

    // A run that waits on a stalled printer for as long as the test holds it.
    std::shared_ptr<PrintRun> makePatientRun() {
        PrintRunOptions options;
        options.tcp.connect = 60s;
        options.tcp.flush = 60s;
        return std::make_shared<PrintRun>(store, host, clock, uuidV4, options);
    }

    // A run whose host answers only when the test lets it.
    std::shared_ptr<PrintRun> makeHeldRun(const std::shared_ptr<HeldChannel>& held) {
        PrintRunOptions options;
        options.channelTimeout = 60s;
        return std::make_shared<PrintRun>(store, held, clock, uuidV4, options);
    }

    QString printerUri() const { return QStringLiteral("tcp://127.0.0.1:%1").arg(printer.port()); }

    LocalPrintJob addJob(Json printerJson, int copies = 1, QString type = QStringLiteral("test_print"),
                         Json payload = test::testPagePayload()) {
        LocalPrintJob job;
        job.id = QStringLiteral("job-%1").arg(++nextJob);
        job.type = type;
        payload["printer"] = std::move(printerJson);
        job.payload = payload;
        job.copyCount = copies;
        job.createdAt = clock->now().addSeconds(nextJob); // creation order = number order
        await(PrintJobStore(store, clock).put(job));
        return job;
    }

    LocalPrintJob stored(const QString& id) {
        return LocalPrintJob::fromJson(*await(store->get(LocalPrintJob::collection, id)));
    }

    static QString failureOf(QCoro::Task<>&& task) {
        try {
            await(std::move(task));
        } catch (const AppException& error) {
            return error.message();
        }
        return {};
    }
};

} // namespace

TEST_F(PrintRunTest, CopiesAreIdenticalSendsAndTheJobIsCompleted) {
    const LocalPrintJob job = addJob(printerWithUri(printerUri()), 3);
    EXPECT_EQ(await(makeRun()->printPendingJobs()), 1);
    ASSERT_TRUE(printer.waitForJobs(3));
    EXPECT_EQ(printer.connectionCount(), 3);
    EXPECT_EQ(printer.jobs()[0], printer.jobs()[1]);
    EXPECT_EQ(printer.jobs()[1], printer.jobs()[2]);
    EXPECT_TRUE(DecodedEscPos::decode(printer.jobs()[0]).ok);

    const LocalPrintJob done = stored(job.id);
    EXPECT_EQ(done.status, LocalPrintJobStatus::completed);
    EXPECT_EQ(done.attemptCount, 1);
    EXPECT_EQ(done.completedAt, clock->now());
    EXPECT_FALSE(done.claimToken || done.claimedAt || done.lastError || done.uncertainResult);
}

// A failure before the first byte left (no printer, a bad address, a printer that refuses the
// connection) is certain: nothing printed, the worker may print it again by itself. Once bytes
// have left, the printer may have printed, and the failure is uncertain.
TEST_F(PrintRunTest, FailuresAreCertainUntilTheFirstByteLeaves) {
    struct Case {
        const char* why;
        std::function<Json(PrintRunTest&)> printer;
        std::function<void(FakeThermalPrinter&)> misbehave;
        int copies;
        const char* code; // the failure's stored code
        int printedCopies;
        bool uncertain;
    };
    const Case cases[] = {
        {"no printer in the payload",
         [](PrintRunTest&) { return Json(nullptr); },
         {},
         1,
         PrintFailure::noPrinter,
         0,
         false},
        {"address without scheme",
         [](PrintRunTest&) { return printerWithUri("10.0.0.5"); },
         {},
         1,
         PrintFailure::addressInvalid,
         0,
         false},
        {"tcp without host",
         [](PrintRunTest&) { return printerWithUri("tcp://:9100"); },
         {},
         1,
         PrintFailure::hostMissing,
         0,
         false},
        {"port 0",
         [](PrintRunTest&) { return printerWithUri("tcp://127.0.0.1:0"); },
         {},
         1,
         PrintFailure::portInvalid,
         0,
         false},
        {"port past 65535",
         [](PrintRunTest&) { return printerWithUri("tcp://127.0.0.1:70000"); },
         {},
         1,
         PrintFailure::portInvalid,
         0,
         false},
        {"unknown scheme",
         [](PrintRunTest&) { return printerWithUri("ipp://127.0.0.1"); },
         {},
         1,
         PrintFailure::connectionUnsupported,
         0,
         false},
        {"second of three copies hung up: one copy has printed",
         [](PrintRunTest& t) { return printerWithUri(t.printerUri()); },
         [](FakeThermalPrinter& p) { p.failConnection(2); }, 3, PrintFailure::closed, 1, true},
        // Last: the printer stays closed.
        {"printer refuses", [](PrintRunTest& t) { return printerWithUri(t.printerUri()); },
         [](FakeThermalPrinter& p) { p.refuse(); }, 1, PrintFailure::refused, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const Json printerJson = c.printer(*this);
        if (c.misbehave) c.misbehave(printer);
        const int printedBefore = printer.jobs().size();
        const LocalPrintJob job = addJob(printerJson, c.copies);
        EXPECT_EQ(await(makeRun()->printPendingJobs()), 0);
        const LocalPrintJob failed = stored(job.id);
        EXPECT_EQ(failed.status, LocalPrintJobStatus::failed);
        EXPECT_EQ(failed.uncertainResult, c.uncertain);
        EXPECT_EQ(failed.lastError, QString::fromLatin1(c.code));
        EXPECT_EQ(failed.attemptCount, 1);
        EXPECT_FALSE(failed.claimToken || failed.claimedAt || failed.completedAt);
        if (c.printedCopies > 0) printer.waitForJobs(printedBefore + c.printedCopies, 2000);
        EXPECT_EQ(printer.jobs().size() - printedBefore, c.printedCopies);
        printer.failConnection(0);
    }
}

TEST_F(PrintRunTest, InstalledPrintersGoThroughTheHostAndItsFailuresAreKept) {
    host->installed.push_back({QStringLiteral("Kitchen"), QStringLiteral("USB001"), false});
    host->installed.push_back({QStringLiteral("Broken"), QStringLiteral("USB002"), false});
    host->unopenable << QStringLiteral("Broken");
    const LocalPrintJob good = addJob(printerWithUri(installedPrinterUri("Kitchen")), 2);
    const LocalPrintJob bad = addJob(printerWithUri(installedPrinterUri("Broken")));
    EXPECT_EQ(await(makeRun()->printPendingJobs()), 1);
    ASSERT_EQ(host->sent.size(), 2u);
    EXPECT_EQ(host->sent[0].printerName, QStringLiteral("Kitchen"));
    EXPECT_EQ(host->sent[0].bytes, host->sent[1].bytes);
    EXPECT_EQ(stored(good.id).status, LocalPrintJobStatus::completed);
    const LocalPrintJob failed = stored(bad.id);
    EXPECT_EQ(failed.status, LocalPrintJobStatus::failed);
    EXPECT_FALSE(failed.lastError.value_or(QString()).isEmpty());
}

// A printer installed on this computer while the program has no host program to reach it (it runs
// without one, or the host let go of its channel as it closed): not a byte reached the printer, so the
// job is a certain failure that prints by itself once the host is there, never one that "may have
// printed" and waits for a cashier to look for paper that never came out.
TEST_F(PrintRunTest, AJobTheHostProgramWasNotThereToTakeIsNotSentAndPrintsByItself) {
    host->installed.push_back({QStringLiteral("Counter"), QStringLiteral("USB001"), false});
    const LocalPrintJob job = addJob(printerWithUri(installedPrinterUri("Counter")), 2);
    EXPECT_EQ(await(makeRun(std::make_shared<UnavailableRawPrinterChannel>())->printPendingJobs()), 0);
    const LocalPrintJob failed = stored(job.id);
    EXPECT_EQ(failed.lastError, QString::fromLatin1(PrintFailure::hostProgramMissing));
    EXPECT_FALSE(failed.uncertainResult) << "nothing reached the printer";
    EXPECT_EQ(PrintRun::paperStateOf(failed), PaperState::notSentRetrying);

    auto worker = std::make_shared<PrintQueueWorker>(makeRun());
    EXPECT_EQ(await(worker->flush(true)), 1) << "the worker's own retry, once the host is there";
    EXPECT_EQ(host->sent.size(), 2u) << "both copies, once";
}

TEST_F(PrintRunTest, AHostThatNeverAnswersFailsTheJobAtTheTimeLimit) {
    const LocalPrintJob job = addJob(printerWithUri(installedPrinterUri("Kitchen")));
    EXPECT_EQ(await(makeRun(std::make_shared<SilentRawPrinterChannel>())->printPendingJobs()), 0);
    EXPECT_EQ(stored(job.id).lastError, QString::fromLatin1(PrintFailure::noAnswer));
}

TEST_F(PrintRunTest, TwoRunsAtOnceAreServedInTurnAndEachGetsItsOwnCount) {
    addJob(printerWithUri(printerUri()));
    addJob(printerWithUri(printerUri()));
    auto run = makeRun();
    QCoro::Task<int> first = run->printPendingJobs();
    QCoro::Task<int> second = run->printPendingJobs();
    EXPECT_EQ(await(std::move(first)), 2);
    EXPECT_EQ(await(std::move(second)), 0);
    EXPECT_EQ(printer.connectionCount(), 2) << "no job is sent twice";
}

// A receipt printed by hand waits until a person asks for it by its id: a run that prints something
// else (a test page, a shift report, another receipt) leaves it waiting.
TEST_F(PrintRunTest, ReceiptsThatDoNotPrintAutomaticallyWaitUntilAskedFor) {
    Json payload = test::receiptPayload("en");
    payload["receipt_settings"]["auto_print"] = false;
    const LocalPrintJob job = addJob(printerWithUri(printerUri()), 1, "receipt", payload);
    const LocalPrintJob other = addJob(printerWithUri(printerUri()), 1, "receipt", payload);
    const LocalPrintJob page = addJob(printerWithUri(printerUri()));
    auto run = makeRun();
    EXPECT_EQ(await(run->printPendingJobs()), 1) << "the test page alone";
    EXPECT_EQ(stored(job.id).status, LocalPrintJobStatus::pending);
    EXPECT_EQ(await(run->printPendingJobs({other.id})), 1);
    EXPECT_EQ(stored(other.id).status, LocalPrintJobStatus::completed);
    EXPECT_EQ(stored(job.id).status, LocalPrintJobStatus::pending) << "only the receipt asked for";
    EXPECT_EQ(stored(page.id).status, LocalPrintJobStatus::completed);

    // A reprint is asked for by a person: the background run prints it all the same.
    payload["reprint"] = true;
    const LocalPrintJob reprint = addJob(printerWithUri(printerUri()), 1, "receipt", payload);
    EXPECT_TRUE(PrintRun::isAutomaticJob(reprint));
    EXPECT_EQ(await(run->printPendingJobs()), 1);
    EXPECT_EQ(stored(reprint.id).status, LocalPrintJobStatus::completed);
    EXPECT_EQ(printer.connectionCount(), 3);
}

TEST_F(PrintRunTest, JobsLeftPrintingAreFailedAsUncertainAfter120Seconds) {
    LocalPrintJob job = addJob(printerWithUri(printerUri()));
    job.status = LocalPrintJobStatus::printing;
    job.claimedAt = clock->now();
    job.claimToken = QStringLiteral("token");
    await(PrintJobStore(store, clock).put(job));
    auto run = makeRun();

    clock->advanceSeconds(119);
    EXPECT_EQ(await(run->recoverStalePrintingJobs()), 0);
    EXPECT_EQ(stored(job.id).status, LocalPrintJobStatus::printing);

    clock->advanceSeconds(1);
    EXPECT_EQ(await(run->recoverStalePrintingJobs()), 1);
    const LocalPrintJob failed = stored(job.id);
    EXPECT_EQ(failed.status, LocalPrintJobStatus::failed);
    EXPECT_EQ(failed.lastError, PrintRun::staleError);
    EXPECT_TRUE(failed.uncertainResult);
    EXPECT_FALSE(failed.claimToken || failed.claimedAt);

    // Printed again only by a confirmed retry.
    EXPECT_EQ(await(run->retryFailedJobs(false)), 0);
    EXPECT_EQ(failureOf(run->retryJob(job.id, false)), PrintRun::confirmationRequired);
    EXPECT_EQ(stored(job.id).status, LocalPrintJobStatus::failed);
    await(run->retryJob(job.id, true));
    EXPECT_EQ(stored(job.id).status, LocalPrintJobStatus::pending);
    EXPECT_EQ(await(run->printPendingJobs()), 1);
    EXPECT_EQ(stored(job.id).attemptCount, 1);
}

// "Print stuck" from the invoice list: a job a run of this terminal is sending is left to that run;
// one left printing by a terminal that stopped is failed at once, whatever its age, and named with
// the failures that may have printed, which print again only once the cashier confirms; a failure
// known not to have printed goes back to the queue unasked.
TEST_F(PrintRunTest, PrintStuckNamesWhatMayHavePrintedAndLeavesARunningJobToItsRun) {
    auto held = std::make_shared<HeldChannel>();
    auto run = makeHeldRun(held);
    const LocalPrintJob sending = addJob(printerWithUri(installedPrinterUri("Kitchen")));
    QCoro::Task<int> running = run->printPendingJobs();
    ASSERT_TRUE(waitUntil([&] { return held->calls == 1; }));
    ASSERT_EQ(stored(sending.id).status, LocalPrintJobStatus::printing);

    PrintJobStore jobs(store, clock);
    LocalPrintJob leftBehind = addJob(printerWithUri(printerUri()));
    leftBehind.status = LocalPrintJobStatus::printing;
    leftBehind.claimToken = QStringLiteral("claim-of-a-stopped-terminal");
    leftBehind.claimedAt = clock->now(); // a moment ago: far within the normal stale age
    await(jobs.put(leftBehind));
    LocalPrintJob uncertain = addJob(printerWithUri(printerUri()));
    uncertain.status = LocalPrintJobStatus::failed;
    uncertain.lastError = QStringLiteral("connection reset");
    uncertain.uncertainResult = true;
    await(jobs.put(uncertain));
    LocalPrintJob certain = addJob(printerWithUri(printerUri()));
    certain.status = LocalPrintJobStatus::failed;
    certain.lastError = QStringLiteral("offline");
    await(jobs.put(certain));

    const PrintRun::StuckJobs stuck = await(run->requeueStuckJobs());
    EXPECT_EQ(stuck.requeued, 1);
    EXPECT_EQ(stored(certain.id).status, LocalPrintJobStatus::pending);
    EXPECT_EQ(stored(sending.id).status, LocalPrintJobStatus::printing) << "its run is still sending it";
    std::vector<QString> named;
    for (const LocalPrintJob& job : stuck.uncertain)
        named.push_back(job.id);
    EXPECT_EQ(named, (std::vector<QString>{leftBehind.id, uncertain.id})) << "oldest first";
    EXPECT_EQ(stored(leftBehind.id).status, LocalPrintJobStatus::failed);
    EXPECT_EQ(stored(leftBehind.id).lastError, PrintRun::staleError);
    EXPECT_TRUE(stored(leftBehind.id).uncertainResult);
    EXPECT_EQ(stored(uncertain.id).status, LocalPrintJobStatus::failed) << "not without the cashier's word";

    EXPECT_EQ(await(run->requeueConfirmed({leftBehind.id, QStringLiteral("missing")})), 1);
    EXPECT_EQ(stored(leftBehind.id).status, LocalPrintJobStatus::pending);
    EXPECT_FALSE(stored(leftBehind.id).uncertainResult);
    held->release.wake();
    EXPECT_EQ(await(std::move(running)), 1);
    EXPECT_EQ(await(run->printPendingJobs()), 2) << "the confirmed and the certain one";
    ASSERT_TRUE(printer.waitForJobs(2));
}

// Where a job's paper stands, read from the job as stored: what printed, what prints by itself, what
// waits for a person (a receipt printed only when asked, a job with no printer), a failure that the
// worker tries again, one that may have printed; a job left printing is being printed while a run
// of this process sends it, and may have printed once none does (a stop cut it off).
TEST_F(PrintRunTest, AJobsPaperStateIsReadFromItsStoredRecord) {
    Json byHand = test::receiptPayload("en");
    byHand["receipt_settings"]["auto_print"] = false;
    Json reprint = byHand;
    reprint["reprint"] = true;
    struct Case {
        const char* why;
        QString type;
        Json payload;
        bool printer;
        LocalPrintJobStatus status;
        bool uncertain;
        PaperState state;
    };
    const Json receipt = test::receiptPayload("en");
    const Json page = test::testPagePayload();
    const QString receiptType = QStringLiteral("receipt");
    const QString kitchen = QStringLiteral("kitchen_ticket");
    const Case cases[] = {
        {"printed", receiptType, receipt, true, LocalPrintJobStatus::completed, false, PaperState::printed},
        {"cancelled", receiptType, receipt, true, LocalPrintJobStatus::cancelled, false,
         PaperState::cancelled},
        {"waiting, automatic", receiptType, receipt, true, LocalPrintJobStatus::pending, false,
         PaperState::printsByItself},
        {"a kitchen ticket waiting", kitchen, page, true, LocalPrintJobStatus::pending, false,
         PaperState::printsByItself},
        {"waiting, printed when asked", receiptType, byHand, true, LocalPrintJobStatus::pending, false,
         PaperState::waitsForSomeone},
        {"a reprint is asked for", receiptType, reprint, true, LocalPrintJobStatus::pending, false,
         PaperState::printsByItself},
        {"no printer to print on", receiptType, receipt, false, LocalPrintJobStatus::pending, false,
         PaperState::waitsForSomeone},
        {"failed before a byte left", receiptType, receipt, true, LocalPrintJobStatus::failed, false,
         PaperState::notSentRetrying},
        {"failed, printed when asked", receiptType, byHand, true, LocalPrintJobStatus::failed, false,
         PaperState::waitsForSomeone},
        {"failed, no printer", receiptType, receipt, false, LocalPrintJobStatus::failed, false,
         PaperState::waitsForSomeone},
        {"failed part-way", receiptType, receipt, true, LocalPrintJobStatus::failed, true,
         PaperState::mayHavePrinted},
        {"a kitchen ticket failed part-way", kitchen, page, true, LocalPrintJobStatus::failed, true,
         PaperState::mayHavePrinted},
        {"failed part-way, printed when asked", receiptType, byHand, true, LocalPrintJobStatus::failed, true,
         PaperState::mayHavePrinted},
    };
    for (const Case& c : cases) {
        LocalPrintJob job;
        job.type = c.type;
        job.payload = c.payload;
        job.payload["printer"] = c.printer ? printerWithUri(printerUri()) : Json();
        job.status = c.status;
        job.uncertainResult = c.uncertain;
        EXPECT_EQ(PrintRun::paperStateOf(job), c.state) << c.why;
        EXPECT_EQ(paperStateFromName(paperStateName(c.state)), c.state) << "stored by name";
    }
    EXPECT_EQ(paperStateFromName(QStringLiteral("sent_earlier")), std::nullopt);

    auto held = std::make_shared<HeldChannel>();
    auto run = makeHeldRun(held);
    const LocalPrintJob sending = addJob(printerWithUri(installedPrinterUri("Kitchen")));
    QCoro::Task<int> running = run->printPendingJobs();
    ASSERT_TRUE(waitUntil([&] { return held->calls == 1; }));
    EXPECT_EQ(PrintRun::paperStateOf(stored(sending.id)), PaperState::printing) << "its run sends it";
    LocalPrintJob leftBehind = stored(sending.id);
    leftBehind.claimToken = QStringLiteral("claim-of-a-stopped-terminal");
    EXPECT_EQ(PrintRun::paperStateOf(leftBehind), PaperState::mayHavePrinted) << "no run sends it";
    held->release.wake();
    EXPECT_EQ(await(std::move(running)), 1);
    EXPECT_EQ(PrintRun::paperStateOf(stored(sending.id)), PaperState::printed);
}

// What a run tells the screens: each failed attempt with the job as stored (certain while no byte
// left), each printed job, and the jobs left printing by a stopped terminal once, when the recovery
// fails them.
TEST_F(PrintRunTest, RunsTellEachFailedAttemptEachPrintedJobAndWhatAStopLeftUnknown) {
    auto run = makeRun();
    std::vector<LocalPrintJob> failed, printed;
    std::vector<QList<LocalPrintJob>> leftUnknown;
    QObject::connect(run->events(), &PrintRunEvents::attemptFailed,
                     [&](const LocalPrintJob& job) { failed.push_back(job); });
    QObject::connect(run->events(), &PrintRunEvents::jobPrinted,
                     [&](const LocalPrintJob& job) { printed.push_back(job); });
    QObject::connect(run->events(), &PrintRunEvents::leftUnknown,
                     [&](const QList<LocalPrintJob>& jobs) { leftUnknown.push_back(jobs); });

    Json payload = test::receiptPayload("en");
    payload["receipt"]["invoice_number"] = "1-00044";
    printer.refuse();
    const LocalPrintJob receipt = addJob(printerWithUri(printerUri()), 1, QStringLiteral("receipt"), payload);
    const LocalPrintJob second = addJob(printerWithUri(printerUri()), 1, QStringLiteral("receipt"), payload);
    EXPECT_EQ(await(run->printPendingJobs()), 0);
    ASSERT_EQ(failed.size(), 2u) << "the second fails with the first's reason, told all the same";
    EXPECT_EQ(failed[0].id, receipt.id);
    EXPECT_EQ(failed[0].status, LocalPrintJobStatus::failed);
    EXPECT_FALSE(failed[0].uncertainResult);
    EXPECT_EQ(PrintRunEvents::printerNameOf(failed[0]), QStringLiteral("Front"));
    EXPECT_EQ(PrintRunEvents::orderOf(failed[0]), QStringLiteral("1-00044"));

    ASSERT_TRUE(printer.reopen());
    EXPECT_EQ(await(run->retryFailedJobs(false)), 2);
    EXPECT_EQ(await(run->printPendingJobs()), 2);
    ASSERT_EQ(printed.size(), 2u);
    EXPECT_EQ(printed[0].status, LocalPrintJobStatus::completed);
    EXPECT_EQ(failed.size(), 2u);

    LocalPrintJob cutOff = addJob(printerWithUri(printerUri()), 1, QStringLiteral("receipt"), payload);
    cutOff.status = LocalPrintJobStatus::printing;
    cutOff.claimToken = QStringLiteral("claim-of-a-stopped-terminal");
    cutOff.claimedAt = clock->now();
    await(PrintJobStore(store, clock).put(cutOff));
    clock->advanceSeconds(119);
    await(run->recoverStalePrintingJobs());
    EXPECT_TRUE(leftUnknown.empty());
    clock->advanceSeconds(1);
    await(run->recoverStalePrintingJobs());
    await(run->recoverStalePrintingJobs());
    ASSERT_EQ(leftUnknown.size(), 1u) << "told once";
    ASSERT_EQ(leftUnknown[0].size(), 1);
    EXPECT_EQ(leftUnknown[0][0].id, cutOff.id);
    EXPECT_TRUE(leftUnknown[0][0].uncertainResult);
}

TEST_F(PrintRunTest, RetryAndCancelRules) {
    auto run = makeRun();
    EXPECT_EQ(failureOf(run->retryJob(QStringLiteral("missing"), true)),
              QStringLiteral("Print job not found."));
    await(run->cancelJob(QStringLiteral("missing"))); // nothing to cancel is not an error

    LocalPrintJob certain = addJob(printerWithUri(printerUri()));
    certain.status = LocalPrintJobStatus::failed;
    certain.lastError = QStringLiteral("offline");
    await(PrintJobStore(store, clock).put(certain));
    await(run->retryJob(certain.id, false));
    EXPECT_EQ(stored(certain.id).status, LocalPrintJobStatus::pending);
    EXPECT_FALSE(stored(certain.id).lastError);

    await(run->cancelJob(certain.id));
    EXPECT_EQ(stored(certain.id).status, LocalPrintJobStatus::cancelled);
    EXPECT_EQ(await(run->printPendingJobs()), 0) << "a cancelled job is not printed";

    const LocalPrintJob done = addJob(printerWithUri(printerUri()));
    EXPECT_EQ(await(run->printPendingJobs()), 1);
    EXPECT_EQ(failureOf(run->cancelJob(done.id)),
              QStringLiteral("Printing or completed jobs cannot be cancelled."));
}

TEST_F(PrintRunTest, WorkerPutsBackCertainFailuresOnlyWhenAsked) {
    LocalPrintJob certain = addJob(printerWithUri(printerUri()));
    certain.status = LocalPrintJobStatus::failed;
    await(PrintJobStore(store, clock).put(certain));
    LocalPrintJob uncertain = addJob(printerWithUri(printerUri()));
    uncertain.status = LocalPrintJobStatus::failed;
    uncertain.uncertainResult = true;
    await(PrintJobStore(store, clock).put(uncertain));

    auto worker = std::make_shared<PrintQueueWorker>(makeRun());
    EXPECT_EQ(await(worker->flush(false)), 0);
    EXPECT_EQ(await(worker->flush(true)), 1);
    EXPECT_EQ(stored(certain.id).status, LocalPrintJobStatus::completed);
    EXPECT_EQ(stored(uncertain.id).status, LocalPrintJobStatus::failed);
}

// A job (a kitchen ticket, say) for a printer that is off: the connection is refused, the job waits, and once
// the printer is back the worker prints it by itself, once, without asking anyone.
TEST_F(PrintRunTest, AJobForAPrinterThatWasOffPrintsByItselfOnceItIsBack) {
    printer.refuse();
    const LocalPrintJob ticket = addJob(printerWithUri(printerUri()));
    auto worker = std::make_shared<PrintQueueWorker>(makeRun(), 20ms);
    worker->start();
    ASSERT_TRUE(waitUntil([&] { return stored(ticket.id).status == LocalPrintJobStatus::failed; }));
    EXPECT_FALSE(stored(ticket.id).uncertainResult) << "refused: nothing can have printed";
    const int attemptsWhileOff = stored(ticket.id).attemptCount;

    ASSERT_TRUE(printer.reopen());
    ASSERT_TRUE(waitUntil([&] { return stored(ticket.id).status == LocalPrintJobStatus::completed; }))
        << "printed by the worker's own retry";
    EXPECT_GT(stored(ticket.id).attemptCount, attemptsWhileOff);
    ASSERT_TRUE(printer.waitForJobs(1));
    // Further ticks, retries included, print nothing more.
    const int ticks = worker->tickCount();
    ASSERT_TRUE(
        waitUntil([&] { return worker->tickCount() >= ticks + 2 * PrintQueueWorker::retryEveryTicks; }));
    EXPECT_EQ(printer.jobs().size(), 1);
    worker->dispose();
}

// A printer that is off costs a run one connection attempt, not one per job: the kitchen's other
// tickets fail with the same reason at once, so a printer that never answers cannot hold up the
// receipts behind it. They are retried together once it is back.
TEST_F(PrintRunTest, APrinterThatIsOffIsTriedOncePerRun) {
    // The other printer listens before the first one stops, so it can never be given the port freed.
    FakeThermalPrinter front;
    printer.refuse();
    std::vector<LocalPrintJob> tickets;
    for (int i = 0; i < 3; ++i)
        tickets.push_back(addJob(printerWithUri(printerUri())));
    const LocalPrintJob receipt =
        addJob(printerWithUri(QStringLiteral("tcp://127.0.0.1:%1").arg(front.port())));
    auto journaled = std::make_shared<tpos::testing::FailingOfflineStore>(store);
    PrintRunOptions options;
    options.tcp.connect = 2000ms;
    auto run = std::make_shared<PrintRun>(journaled, host, clock, uuidV4, options);
    EXPECT_EQ(await(run->printPendingJobs()), 1);

    const auto writesOf = [&](const QString& id) {
        return journaled->journal.count(QStringLiteral("put ") + LocalPrintJob::collection +
                                        QLatin1Char('/') + id);
    };
    EXPECT_EQ(writesOf(tickets[0].id), 1) << "failed: the one attempt, never claimed as nothing could leave";
    for (std::size_t i = 0; i < tickets.size(); ++i) {
        const LocalPrintJob failed = stored(tickets[i].id);
        EXPECT_EQ(failed.status, LocalPrintJobStatus::failed);
        EXPECT_FALSE(failed.uncertainResult);
        EXPECT_EQ(failed.lastError, stored(tickets[0].id).lastError);
        EXPECT_EQ(failed.attemptCount, 1);
        if (i > 0) EXPECT_EQ(writesOf(tickets[i].id), 1) << "not tried again in the same run";
    }
    EXPECT_EQ(stored(receipt.id).status, LocalPrintJobStatus::completed) << "the other printer prints";
    ASSERT_TRUE(front.waitForJobs(1));
}

TEST_F(PrintRunTest, WorkerPrintsAtStartAndOnItsTicks) {
    addJob(printerWithUri(printerUri()));
    auto worker = std::make_shared<PrintQueueWorker>(makeRun());
    worker->start();
    worker->start(); // a second start does nothing
    ASSERT_TRUE(printer.waitForJobs(1));
    addJob(printerWithUri(printerUri()));
    ASSERT_TRUE(printer.waitForJobs(2, 6000)) << "the next tick prints the new job";
    EXPECT_GE(worker->tickCount(), 1);
    worker->dispose();
    EXPECT_FALSE(worker->isRunning());
}

// A receipt printer that takes the connection and stops reading (out of paper, cover open) has not
// printed the receipt the system still holds for it: the job fails as one that may have printed in
// part, is told as any failed receipt, is left to the cashier (the worker never prints it again by
// itself), and the printer, once it reads again, never gets the rest of it behind the cashier's back.
// Its next job is not tried in the same run: not sent, it prints by itself once the printer reads.
TEST_F(PrintRunTest, AReceiptThePrinterStoppedTakingIsNotPrintedAndNeverComesOutLater) {
    FakeThermalPrinter stopped(QHostAddress(QHostAddress::LocalHost), 2048);
    stopped.setMode(FakeThermalPrinter::Mode::stall);
    const Json payload = test::receiptPayload("both", 12);
    EXPECT_GE(await(ThermalReceiptRasterizer().buildEscPos("receipt", payload)).bytes.size(), 64 * 1024);
    const Json stoppedPrinter = printerWithUri(QStringLiteral("tcp://127.0.0.1:%1").arg(stopped.port()));
    const LocalPrintJob receipt = addJob(stoppedPrinter, 1, "receipt", payload);
    const LocalPrintJob next = addJob(stoppedPrinter, 1, "receipt", payload);
    auto run = makeRun();
    std::vector<LocalPrintJob> told;
    QObject::connect(run->events(), &PrintRunEvents::attemptFailed,
                     [&told](const LocalPrintJob& job) { told.push_back(job); });
    EXPECT_EQ(await(run->printPendingJobs()), 0);

    const LocalPrintJob failed = stored(receipt.id);
    EXPECT_EQ(failed.status, LocalPrintJobStatus::failed);
    EXPECT_TRUE(failed.uncertainResult) << "the printer holds the start of it";
    EXPECT_EQ(failed.lastError, QString::fromLatin1(PrintFailure::stoppedTaking));
    const LocalPrintJob notSent = stored(next.id);
    EXPECT_EQ(notSent.status, LocalPrintJobStatus::failed);
    EXPECT_FALSE(notSent.uncertainResult);
    EXPECT_EQ(notSent.lastError, QString::fromLatin1(PrintFailure::tookNothing));
    EXPECT_EQ(stopped.connectionCount(), 1) << "one printer that stopped costs one attempt";
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[0].id, receipt.id);

    stopped.resume();
    ASSERT_TRUE(stopped.waitForJobs(1, 30000));
    EXPECT_FALSE(DecodedEscPos::decode(stopped.jobs()[0]).ok) << "only what it had taken arrived";
    auto worker = std::make_shared<PrintQueueWorker>(run);
    EXPECT_EQ(await(worker->flush(true)), 1);
    EXPECT_EQ(stored(next.id).status, LocalPrintJobStatus::completed);
    EXPECT_EQ(stored(receipt.id).status, LocalPrintJobStatus::failed) << "waits for the cashier's word";
    ASSERT_TRUE(stopped.waitForJobs(2, 30000));
    EXPECT_TRUE(DecodedEscPos::decode(stopped.jobs()[1]).ok);
    EXPECT_EQ(stopped.connectionCount(), 2);
}

// A printer that reads slowly but keeps reading prints the receipt whole, once.
TEST_F(PrintRunTest, AReceiptAPrinterTakesSlowlyButWhollyIsPrintedOnce) {
    FakeThermalPrinter slow(QHostAddress(QHostAddress::LocalHost), 2048);
    slow.setMode(FakeThermalPrinter::Mode::slowRead);
    const Json payload = test::receiptPayload("both", 12);
    const LocalPrintJob receipt =
        addJob(printerWithUri(QStringLiteral("tcp://127.0.0.1:%1").arg(slow.port())), 1, "receipt", payload);
    PrintRunOptions options;
    options.tcp.connect = 60s;
    options.tcp.flush = 60s; // the reader shares this thread with the run: room on a loaded machine
    auto run = std::make_shared<PrintRun>(store, host, clock, uuidV4, options);
    EXPECT_EQ(await(run->printPendingJobs()), 1);
    EXPECT_EQ(stored(receipt.id).status, LocalPrintJobStatus::completed);
    ASSERT_TRUE(slow.waitForJobs(1, 30000));
    const DecodedEscPos printed = DecodedEscPos::decode(slow.jobs()[0]);
    EXPECT_TRUE(printed.ok) << printed.error.toStdString();
    EXPECT_EQ(slow.connectionCount(), 1);
}

// A job keeps its document and language but is drawn for the paper its printer has when it prints:
// a receipt made while the printer was set to 80 mm, printed after a manager changed it to 58 mm,
// is 384 dots wide (not 576 cut at the head's edge); the other way round, 576. Printed through the
// program's own print run, which finds the printer as it is now.
TEST_F(PrintRunTest, AJobIsDrawnForThePaperItsPrinterHasWhenItPrints) {
    struct Case {
        const char* why;
        const char* madeFor;
        double madeWidth;
        const char* printedOn;
        double printedWidth;
        int dots;
    };
    const Case cases[] = {
        {"80 mm, then 58 mm", "80mm", 80, "58mm", 58, 384},
        {"58 mm, then 80 mm", "58mm", 58, "80mm", 80, 576},
        {"80 mm, then 57 mm paper", "80mm", 80, "58mm", 57, 384},
    };
    int sale = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        auto ownStore = std::make_shared<MemoryOfflineStore>();
        ProviderContainer container;
        container.overrideWith(offlineStoreProvider, std::static_pointer_cast<OfflineStore>(ownStore));
        container.overrideWith(rawPrinterChannelProvider, std::static_pointer_cast<RawPrinterChannel>(host));
        const std::shared_ptr<PrinterService> service = container.read(printerServiceProvider);
        service->setSetUpBy([] { return tpos::testing::employeeWith("1", "manager", std::nullopt); });
        PrinterSetup setup;
        setup.name = QStringLiteral("Front");
        setup.connectionUri = printerUri();
        setup.usage = QStringLiteral("customer");
        setup.language = QStringLiteral("en");
        setup.paperSize = QString::fromLatin1(c.madeFor);
        setup.paperWidthMm = c.madeWidth;
        const PosPrinter front = await(service->saveLocalPrinter(setup));
        const QByteArray uuid = QStringLiteral("sale-%1").arg(++sale).toUtf8();
        const LocalPrintJob receipt = await(service->enqueueReceipt(
            Json::array(), PrintableInvoice(printfx::invoice(uuid.constData()), QStringLiteral("1-00001"))));

        setup.paperSize = QString::fromLatin1(c.printedOn);
        setup.paperWidthMm = c.printedWidth;
        await(service->updatePrinterSettings(front, setup));
        const int before = printer.jobs().size();
        EXPECT_EQ(await(service->printPendingJobs()), 1);
        ASSERT_TRUE(printer.waitForJobs(before + 1));
        const DecodedEscPos printed = DecodedEscPos::decode(printer.jobs().back());
        ASSERT_TRUE(printed.ok) << printed.error.toStdString();
        EXPECT_EQ(printed.widthDots, c.dots);
        EXPECT_EQ(await(service->job(receipt.id))->payload, receipt.payload) << "the job itself is kept";
    }
}

TEST(PrintRunErrorTextTest, LeadingExceptionWordIsDroppedAndTextCut) {
    EXPECT_EQ(PrintFailure::safeText("SocketException:  Connection refused"), "Connection refused");
    EXPECT_EQ(PrintFailure::safeText("Error: SocketException: x"), "Error: SocketException: x");
    EXPECT_EQ(PrintFailure::safeText(QString(400, u'x')).size(), 300);
}

TEST_F(PrintRunTest, TheProgramsPrinterServicePrintsThroughTheProcessPrintRun) {
    ProviderContainer container;
    container.overrideWith(offlineStoreProvider, std::static_pointer_cast<OfflineStore>(store));
    container.overrideWith(rawPrinterChannelProvider, std::static_pointer_cast<RawPrinterChannel>(host));
    const std::shared_ptr<PrinterService> service = container.read(printerServiceProvider);
    const PosPrinter target = PosPrinter::fromJson(printerWithUri(printerUri()));
    await(service->enqueueTest(target));
    EXPECT_EQ(await(service->printPendingJobs()), 1);
    ASSERT_TRUE(printer.waitForJobs(1));

    await(service->enqueueTest(target)); // test pages are new jobs every time
    container.read(autoPrintQueueProvider);
    EXPECT_TRUE(container.read(printQueueWorkerProvider)->isRunning());
    EXPECT_TRUE(printer.waitForJobs(2)) << "the worker's first flush prints at once";
    container.read(printQueueWorkerProvider)->dispose();
}

// Exactly the service start-up installs, with no worker running: the run after a sale, a reprint
// and a shift report print through the program's print run at once.
TEST_F(PrintRunTest, TheServiceStartUpInstallsPrintsAtOnce) {
    ProviderContainer container;
    AppStartup::installOverrides(container, store);
    const std::shared_ptr<PrinterService> service = container.read(printerServiceProvider);
    const Json target = printerWithUri(printerUri());
    const PrintableInvoice sale(printfx::invoice(), std::nullopt);

    await(service->enqueueReceipt(Json::array({target}), sale));
    service->printPendingJobsInBackground();
    ASSERT_TRUE(printer.waitForJobs(1)) << "the run requested after a sale prints the receipt";

    const LocalPrintJob reprint = await(service->enqueueReprint(Json::array({target}), sale));
    EXPECT_EQ(await(service->printPendingJobs({reprint.id})), 1) << "the header's reprint prints through it";
    Json report = Json::object();
    report["total_sales"] = "12.500";
    await(service->enqueueShiftReport(Json::array({target}), report, QStringLiteral("shift-1")));
    EXPECT_EQ(await(service->printPendingJobs()), 1) << "so does the shift report";
    EXPECT_TRUE(printer.waitForJobs(3));
    EXPECT_FALSE(container.exists(printQueueWorkerProvider)) << "no worker took part";
}

// On real boxes: a logo address far longer than a store key still prints its logo, and a logo that
// cannot be stored or fetched never fails the receipt.
TEST_F(PrintRunTest, LogoProblemsNeverStopAReceipt) {
    QTemporaryDir dir;
    MemorySecureStore secure;
    auto boxes = std::make_shared<BoxOfflineStore>(await(OfflineDatabase::open(secure, dir.path())));
    QImage picture(40, 20, QImage::Format_RGB32);
    picture.fill(Qt::black);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    auto fetches = std::make_shared<int>(0);
    bool answer = true;
    PrintRunOptions options;
    options.logoFetch = [fetches, png,
                         &answer](QUrl, LogoDownloadLimits) -> QCoro::Task<std::optional<QByteArray>> {
        ++*fetches;
        co_return answer ? std::optional<QByteArray>(png) : std::nullopt;
    };
    auto run = std::make_shared<PrintRun>(boxes, host, clock, uuidV4, options);

    auto receiptWithLogo = [&](const char* id, const QString& url) {
        LocalPrintJob job;
        job.id = QString::fromUtf8(id);
        job.type = QStringLiteral("receipt");
        job.payload = test::receiptPayload("en");
        job.payload["receipt_settings"]["show_logo"] = true;
        job.payload["receipt_settings"]["logo_url"] = url;
        job.payload["printer"] = printerWithUri(printerUri());
        job.createdAt = clock->now();
        await(PrintJobStore(boxes, clock).put(job));
    };
    receiptWithLogo("long", QStringLiteral("https://cdn.example.test/") + QString(300, u'l') + ".png");
    EXPECT_EQ(await(run->printPendingJobs()), 1) << "a 300-byte logo address is cached under a digest";
    EXPECT_EQ(*fetches, 1);
    answer = false;
    receiptWithLogo("gone", QStringLiteral("https://cdn.example.test/gone.png"));
    EXPECT_EQ(await(run->printPendingJobs()), 1) << "a logo that cannot be had prints the receipt without it";
    ASSERT_TRUE(printer.waitForJobs(2));
    const DecodedEscPos withLogo = DecodedEscPos::decode(printer.jobs()[0]);
    const DecodedEscPos without = DecodedEscPos::decode(printer.jobs()[1]);
    ASSERT_TRUE(withLogo.ok && without.ok);
    EXPECT_GT(withLogo.height, without.height) << "the logo band is on the first receipt only";
}

// The print run fetches the logo by the same rule as the receipt preview: only a "no" word keeps it off.
TEST_F(PrintRunTest, TheLogoIsPrintedUnlessTheSettingsSayNo) {
    QImage picture(40, 20, QImage::Format_RGB32);
    picture.fill(Qt::black);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    auto fetches = std::make_shared<int>(0);
    PrintRunOptions options;
    options.logoFetch = [fetches, png](QUrl, LogoDownloadLimits) -> QCoro::Task<std::optional<QByteArray>> {
        ++*fetches;
        co_return png;
    };
    auto run = std::make_shared<PrintRun>(store, host, clock, uuidV4, options);
    const struct {
        std::optional<Json> showLogo; // none: the key is missing
        bool printed;
    } cases[] = {
        {Json(true), true},  {Json(), true},       {std::nullopt, true}, {Json("maybe"), true},
        {Json("yes"), true}, {Json(false), false}, {Json("off"), false}, {Json(0), false},
    };
    int index = 0;
    for (const auto& c : cases) {
        Json payload = test::receiptPayload("en");
        if (c.showLogo) {
            payload["receipt_settings"]["show_logo"] = *c.showLogo;
        } else {
            payload["receipt_settings"].erase("show_logo");
        }
        payload["receipt_settings"]["logo_url"] =
            QStringLiteral("https://cdn.example.test/logo-%1.png").arg(++index);
        addJob(printerWithUri(printerUri()), 1, "receipt", payload);
        const int before = *fetches;
        EXPECT_EQ(await(run->printPendingJobs()), 1);
        const std::string shown = c.showLogo ? c.showLogo->dump() : "missing";
        EXPECT_EQ(*fetches > before, c.printed) << shown;
        EXPECT_EQ(ReceiptSettings::flag(payload["receipt_settings"], "show_logo"), c.printed)
            << shown << ": the preview's rule";
    }
}

TEST(ReceiptAmountInWordsTest, ReceiptsSpellTheirTotalInArabicWords) {
    const Json payload = test::receiptPayload("en");
    const ReceiptLines lines =
        ThermalReceiptRasterizer().documentLines("receipt", payload, payload["receipt_settings"]);
    const bool spelled = std::any_of(lines.begin(), lines.end(), [](const ReceiptLine& line) {
        return line.text.startsWith(QStringLiteral("فقط ")) && line.text.endsWith(QStringLiteral(" لا غير"));
    });
    EXPECT_TRUE(spelled);
    EXPECT_EQ(arabicAmountInWords("KWD", -1.5), arabicAmountInWords("KWD", 1.5));
    EXPECT_TRUE(arabicAmountInWords("KWD", 1e13).isEmpty()) << "too large to name: left out, not a failure";
}

// A person waiting on one job (a test page) learns how that job itself ended, whatever else the
// worker is doing: the page prints at once while the worker's run waits on another printer's lane (a
// job a stopped run left there is being failed, and the store holds that write), and a job a run of
// the worker is already sending is told once that run has finished it.
TEST(PrintQueueWorkerNow, APersonWaitingOnOneJobLearnsItsOwnOutcome) {
    auto store = std::make_shared<tpos::testing::FailingOfflineStore>();
    auto clock = std::make_shared<ManualClock>(UtcTime::fromMillis(1'700'000'000'000));
    FakeThermalPrinter printer;
    LocalPrintJob stale;
    stale.id = QStringLiteral("stale-1");
    stale.type = QStringLiteral("test_print");
    stale.status = LocalPrintJobStatus::printing;
    stale.createdAt = clock->now().addSeconds(-900);
    stale.claimedAt = clock->now().addSeconds(-600);
    await(PrintJobStore(store, clock).put(stale));
    // The worker's next write (the stale job's failure) stalls, as a store on disk may.
    store->holdNextWrite();

    auto held = std::make_shared<HeldChannel>();
    PrintRunOptions options;
    options.tcp.connect = 20000ms;
    options.channelTimeout = 60s; // the test lets the host answer
    auto run = std::make_shared<PrintRun>(store, held, clock, uuidV4, options);
    auto worker = std::make_shared<PrintQueueWorker>(run);
    QCoro::Task<int> flushing = worker->flush();
    ASSERT_TRUE(waitUntil([&] { return store->holdsAWrite(); }));

    PrinterService service(store, uuidV4, clock);
    const PosPrinter target =
        PosPrinter::fromJson(printerWithUri(QStringLiteral("tcp://127.0.0.1:%1").arg(printer.port())));
    const LocalPrintJob page = await(service.enqueueTest(target));
    const std::optional<LocalPrintJob> outcome = await(worker->printJobNow(page.id));
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->status, LocalPrintJobStatus::completed)
        << outcome->lastError.value_or("").toStdString();
    EXPECT_TRUE(store->holdsAWrite()) << "printed while the other lane still waits on the store";
    ASSERT_TRUE(printer.waitForJobs(1));
    EXPECT_TRUE(DecodedEscPos::decode(printer.jobs()[0]).ok);
    store->releaseHeldWrite();
    EXPECT_EQ(await(std::move(flushing)), 0);
    EXPECT_EQ(await(run->job(stale.id))->status, LocalPrintJobStatus::failed);

    // A page for a printer installed on this computer, which a run of the worker is sending.
    const LocalPrintJob installed = await(service.enqueueTest(
        PosPrinter::fromJson(printerWithUri(installedPrinterUri(QStringLiteral("Counter"))))));
    QCoro::Task<int> sending = worker->flush();
    ASSERT_TRUE(waitUntil([&] { return held->calls == 1; }));
    QCoro::Task<std::optional<LocalPrintJob>> waiting = worker->printJobNow(installed.id);
    // A run that asks for it by id (the shift report, the header's reprint) answers after it, too.
    QCoro::Task<int> asking = run->printPendingJobs({installed.id});
    held->release.wake();
    const std::optional<LocalPrintJob> told = await(std::move(waiting));
    ASSERT_TRUE(told);
    EXPECT_EQ(told->status, LocalPrintJobStatus::completed) << "told once the run that held it finished it";
    EXPECT_EQ(await(std::move(asking)), 0);
    EXPECT_EQ(await(run->job(installed.id))->status, LocalPrintJobStatus::completed);
    EXPECT_EQ(await(std::move(sending)), 1);
    EXPECT_EQ(held->calls, 1) << "sent once";
    EXPECT_FALSE(await(worker->printJobNow(QStringLiteral("no-such-job")))) << "a job no longer stored";
}

// Each kitchen printer prints its tickets in its own kitchen language, else the store's, whatever the
// receipt printer's language is: the receipt printer's settings (the page writes its language as both
// the receipt and the kitchen language) do not carry over to another printer's tickets, and a kitchen
// printer's receipt language alone does not decide its tickets either.
TEST_F(PrintRunTest, KitchenTicketsPrintInTheirOwnPrintersLanguage) {
    FakeThermalPrinter kitchen; // `printer` takes the receipts
    const QString kitchenUri = QStringLiteral("tcp://127.0.0.1:%1").arg(kitchen.port());
    struct Case {
        const char* receiptLanguage;
        const char* kitchenSettings;
        const char* expected;
    };
    const Case cases[] = {
        {"en", R"({"usage":"kitchen","language":"ar"})", "ar"},
        {"en", R"({"usage":"kitchen","language":"en"})", "ar"},
        {"ar", R"({"usage":"kitchen","language":"en","kitchen_language":"en"})", "en"},
        {"en", R"({"usage":"kitchen","language":"both","kitchen_language":"both"})", "both"},
    };
    PrinterService service(store);
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kitchenSettings);
        const std::string uuid = "kitchen-language-" + std::to_string(++number);
        Json front = printerWithUri(printerUri());
        front["id"] = "front";
        front["settings_json"] = Json{{"usage", "customer"},
                                      {"language", c.receiptLanguage},
                                      {"kitchen_language", c.receiptLanguage},
                                      {"print_kitchen_ticket", true}};
        Json pass = printerWithUri(kitchenUri);
        pass["id"] = "pass";
        pass["name"] = "Pass";
        pass["settings_json"] = Json::parse(c.kitchenSettings);
        await(service.enqueueReceipt(
            Json::array({front, pass}),
            PrintableInvoice(printfx::invoice(uuid.c_str()), QStringLiteral("1-00007"))));
        EXPECT_EQ(await(makeRun()->printPendingJobs()), 2);
        ASSERT_TRUE(kitchen.waitForJobs(number));

        // The same ticket drawn in each language, to tell which one came out of the kitchen printer.
        const std::optional<Json> job = await(store->get(
            LocalPrintJob::collection, QString::fromStdString("kitchen:" + uuid + ":initial:pass")));
        ASSERT_TRUE(job);
        const auto printedIn = [&](const char* language) {
            Json payload = LocalPrintJob::fromJson(*job).payload;
            payload["receipt_settings"]["kitchen_language"] = language;
            return await(ThermalReceiptRasterizer().buildEscPos(QStringLiteral("kitchen_ticket"), payload))
                .bytes;
        };
        const QByteArray printed = kitchen.jobs().last();
        for (const char* language : {"ar", "en", "both"}) {
            if (QLatin1String(language) == QLatin1String(c.expected))
                EXPECT_EQ(printed, printedIn(language)) << "printed in " << language;
            else
                EXPECT_NE(printed, printedIn(language)) << "not in " << language;
        }
    }
}

namespace {

// A sale of `lines` lines: its receipt and its kitchen ticket are far more than a printer that stopped
// reading takes into its buffer.
Json longSale(const char* uuid, int lines) {
    Json sale = printfx::invoice(uuid);
    for (int line = 0; line < lines; ++line) {
        const std::string id = "extra-" + std::to_string(line);
        sale["items"].push_back(printfx::line(id.c_str(), "Chicken shawarma plate", nullptr, 1, 1250));
    }
    return sale;
}

Json loopbackPrinterRecord(const char* id, const char* name, const FakeThermalPrinter& printer,
                           Json settings) {
    return printfx::printer(id, name, std::move(settings),
                            QStringLiteral("tcp://127.0.0.1:%1").arg(printer.port()).toUtf8().constData());
}

} // namespace

// One printer that stopped reading (out of paper, cover open) holds up its own jobs only. With the
// receipt printer stalled, the kitchen ticket of the same sale prints while the receipt is still
// being sent; with the kitchen printer stalled (its ticket went first, at "print and hold"), the
// receipt of the sale prints all the same. Two runs at once still send each job once, and the stalled
// job prints whole once its printer reads again.
TEST_F(PrintRunTest, AStalledPrinterHoldsUpNoOtherPrintersJob) {
    PrinterService service(store, uuidV4, clock);
    int sale = 0;
    for (const bool receiptStalls : {true, false}) {
        SCOPED_TRACE(receiptStalls ? "the receipt printer stalls" : "the kitchen printer stalls");
        FakeThermalPrinter front(QHostAddress(QHostAddress::LocalHost), receiptStalls ? 2048 : 0);
        FakeThermalPrinter pass(QHostAddress(QHostAddress::LocalHost), receiptStalls ? 0 : 2048);
        FakeThermalPrinter& stalled = receiptStalls ? front : pass;
        FakeThermalPrinter& reading = receiptStalls ? pass : front;
        stalled.setMode(FakeThermalPrinter::Mode::stall);
        const Json printers =
            Json::array({loopbackPrinterRecord("front", "Front", front, Json{{"usage", "customer"}}),
                         loopbackPrinterRecord("pass", "Pass", pass, Json{{"usage", "kitchen"}})});
        const std::string uuid = "stalled-sale-" + std::to_string(++sale);
        const PrintableInvoice invoice(longSale(uuid.c_str(), 30), QStringLiteral("1-0002%1").arg(sale));
        const std::vector<PosPrinter> available = await(service.availablePrinters(printers));
        const auto queueReceipt = [&] {
            return await(service.enqueueReceipt(printers, invoice, OwedKitchenLines::nothingOwed()));
        };
        const auto queueTicket = [&] {
            return await(service.enqueueKitchenTickets(invoice, available)).at(0);
        };
        // The stalled printer's job is made first: a run that sends jobs one after another sends it first.
        LocalPrintJob receipt, ticket;
        if (receiptStalls) {
            receipt = queueReceipt();
            clock->advanceSeconds(1);
            ticket = queueTicket();
        } else {
            ticket = queueTicket(); // at "print and hold"
            clock->advanceSeconds(1);
            receipt = queueReceipt(); // at the payment
        }
        const LocalPrintJob& held = receiptStalls ? receipt : ticket;
        const LocalPrintJob& other = receiptStalls ? ticket : receipt;
        ASSERT_GE(await(ThermalReceiptRasterizer().buildEscPos(held.type, held.payload)).bytes.size(),
                  64 * 1024);

        PrintRunOptions options;
        options.tcp.connect = 60s;
        options.tcp.flush = 60s; // the stalled printer holds its job until the test lets it read
        auto run = std::make_shared<PrintRun>(store, host, clock, uuidV4, options);
        QCoro::Task<int> first = run->printPendingJobs();
        QCoro::Task<int> second = run->printPendingJobs();
        ASSERT_TRUE(waitUntil([&] { return stored(held.id).status == LocalPrintJobStatus::printing; }));
        EXPECT_TRUE(waitUntil([&] { return reading.jobs().size() == 1; }))
            << "the other printer's job is not held up by the stalled one";
        EXPECT_EQ(stored(held.id).status, LocalPrintJobStatus::printing)
            << "printed while the stalled job waits";

        stalled.resume();
        EXPECT_EQ(await(std::move(first)) + await(std::move(second)), 2);
        ASSERT_TRUE(stalled.waitForJobs(1, 60000));
        ASSERT_TRUE(reading.waitForJobs(1));
        EXPECT_TRUE(DecodedEscPos::decode(stalled.jobs()[0]).ok) << "the stalled job whole, once it reads";
        EXPECT_TRUE(DecodedEscPos::decode(reading.jobs()[0]).ok);
        EXPECT_EQ(front.connectionCount(), 1) << "no job is sent twice";
        EXPECT_EQ(pass.connectionCount(), 1) << "no job is sent twice";
        EXPECT_EQ(stored(held.id).status, LocalPrintJobStatus::completed);
        EXPECT_EQ(stored(other.id).status, LocalPrintJobStatus::completed);
    }
}

// A job a live run is sending is never taken for one a stopped terminal left: the recovery at start
// and "Print stuck" judge each job as it is stored when they write it. Here a store write of the
// recovery is slow (held) while the live run completes its job; that job stays printed, never
// failed as cut off and offered for a second paper.
TEST_F(PrintRunTest, AJobALiveRunPrintedIsNeverFailedAsLeftByAStop) {
    const struct {
        const char* what;
        std::function<QCoro::Task<>(PrintRun&)> recover;
    } cases[] = {
        {"recovery at start", [](PrintRun& run) -> QCoro::Task<> { co_await run.recoverJobsLeftByAStop(); }},
        {"print stuck", [](PrintRun& run) -> QCoro::Task<> { co_await run.requeueStuckJobs(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto slow = std::make_shared<tpos::testing::FailingOfflineStore>(store);
        auto channel = std::make_shared<HeldChannel>();
        PrintRunOptions options;
        options.channelTimeout = 60s; // the test lets the host answer
        auto run = std::make_shared<PrintRun>(slow, channel, clock, uuidV4, options);

        LocalPrintJob left = addJob(printerWithUri(printerUri()));
        left.status = LocalPrintJobStatus::printing;
        left.claimToken = QStringLiteral("claim-of-a-stopped-terminal");
        left.claimedAt = clock->now();
        await(PrintJobStore(store, clock).put(left));
        const LocalPrintJob sending = addJob(printerWithUri(installedPrinterUri("Kitchen")));
        QCoro::Task<int> running = run->printPendingJobs();
        ASSERT_TRUE(waitUntil([&] { return channel->calls == 1; }));
        ASSERT_EQ(stored(sending.id).status, LocalPrintJobStatus::printing);

        slow->holdNextWrite(LocalPrintJob::collection);
        QCoro::Task<> recovering = c.recover(*run);
        ASSERT_TRUE(waitUntil([&] { return slow->holdsAWrite(); })) << "the left job's failure is on its way";
        channel->release.wake();
        EXPECT_EQ(await(std::move(running)), 1) << "the live run printed its job";
        slow->releaseHeldWrite();
        await(std::move(recovering));

        EXPECT_EQ(stored(sending.id).status, LocalPrintJobStatus::completed);
        EXPECT_FALSE(stored(sending.id).uncertainResult);
        EXPECT_EQ(stored(left.id).status, LocalPrintJobStatus::failed);
        EXPECT_EQ(stored(left.id).lastError, PrintRun::staleError);
    }
}

// What a job's picture is drawn for is read one way, when the job is made and when it is redrawn for
// its printer as it is now: a printer's paper is the paper its own settings name, whichever of the two
// keys they use, never a width of one set-up beside the size of another. A printer whose record now
// names only "paper_size" (the register's form) gets a picture of that size; a kitchen printer naming
// only its size gets tickets of that size whatever width the receipt printer names.
TEST_F(PrintRunTest, APrintersPaperIsReadOneWayWhenAJobIsMadeAndWhenItIsRedrawn) {
    struct Case {
        const char* why;
        const char* madeWith;   // the job's frozen settings
        const char* printerNow; // the printer's settings as it prints
        int dots;
    };
    const Case cases[] = {
        {"made at 80 mm by width, now 58 mm by size", R"({"paper_width_mm":80,"paper_size":"80mm"})",
         R"({"paper_size":"58mm"})", 384},
        {"made at 58 mm by width, now 80 mm by size", R"({"paper_width_mm":58,"paper_size":"58mm"})",
         R"({"paper_size":"80mm"})", 576},
        {"made at 58 mm by size, now 80 mm by width", R"({"paper_size":"58mm"})", R"({"paper_width_mm":80})",
         576},
        {"the printer now names no paper: as made", R"({"paper_width_mm":58,"paper_size":"58mm"})",
         R"({"usage":"customer"})", 384},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const Json printerNow = Json::parse(c.printerNow);
        PrintRunOptions options;
        options.printerNow = [printerNow, this](QString id) -> QCoro::Task<std::optional<PosPrinter>> {
            Json now = printerWithUri(printerUri());
            now["id"] = id;
            now["settings_json"] = printerNow;
            co_return PosPrinter::fromJson(now);
        };
        auto run = std::make_shared<PrintRun>(store, host, clock, uuidV4, options);
        Json payload = test::receiptPayload("en");
        payload["receipt_settings"].erase("paper_size");
        const Json madeWith = Json::parse(c.madeWith);
        for (const auto& [key, value] : madeWith.items())
            payload["receipt_settings"][key] = value;
        addJob(printerWithUri(printerUri()), 1, "receipt", payload);
        const int before = printer.jobs().size();
        EXPECT_EQ(await(run->printPendingJobs()), 1);
        ASSERT_TRUE(printer.waitForJobs(before + 1));
        const DecodedEscPos printed = DecodedEscPos::decode(printer.jobs().back());
        ASSERT_TRUE(printed.ok) << printed.error.toStdString();
        EXPECT_EQ(printed.widthDots, c.dots);
    }

    // Made now: the kitchen printer names its paper by size only, the receipt printer by width.
    FakeThermalPrinter kitchen;
    const Json printers = Json::array(
        {printfx::printer("front", "Front",
                          Json{{"usage", "customer"}, {"paper_width_mm", 80}, {"paper_size", "80mm"}},
                          printerUri().toUtf8().constData()),
         loopbackPrinterRecord("pass", "Pass", kitchen, Json{{"usage", "kitchen"}, {"paper_size", "58mm"}})});
    PrinterService service(store, uuidV4, clock);
    await(
        service.enqueueReceipt(printers, PrintableInvoice(printfx::invoice("paper-made-now"), std::nullopt)));
    EXPECT_EQ(await(makeRun()->printPendingJobs()), 2);
    ASSERT_TRUE(kitchen.waitForJobs(1));
    const DecodedEscPos ticket = DecodedEscPos::decode(kitchen.jobs()[0]);
    ASSERT_TRUE(ticket.ok) << ticket.error.toStdString();
    EXPECT_EQ(ticket.widthDots, 384) << "the kitchen printer's own paper";
}

// A manager cancels a waiting job while its printer is still busy with the one before it (a backlog
// after the printer came back, a long report): the cancel is made as soon as that job is done, before
// the next one is claimed, so the cancelled job never prints and the manager is not told it could not
// be cancelled. The printer's other jobs of the same run print as usual.
TEST_F(PrintRunTest, AJobCancelledWhileItsPrinterPrintsTheOneBeforeItNeverPrints) {
    FakeThermalPrinter busy(QHostAddress(QHostAddress::LocalHost), 2048);
    busy.setMode(FakeThermalPrinter::Mode::stall);
    const Json busyPrinter = printerWithUri(QStringLiteral("tcp://127.0.0.1:%1").arg(busy.port()));
    const LocalPrintJob first = addJob(busyPrinter, 1, "receipt", test::receiptPayload("both", 12));
    const LocalPrintJob unwanted = addJob(busyPrinter);
    const LocalPrintJob last = addJob(busyPrinter);
    auto run = makePatientRun(); // the printer takes the first job once the test lets it read
    QCoro::Task<int> running = run->printPendingJobs();
    ASSERT_TRUE(waitUntil([&] { return stored(first.id).status == LocalPrintJobStatus::printing; }));

    QCoro::Task<> cancelling = run->cancelJob(unwanted.id);
    busy.resume();
    EXPECT_EQ(failureOf(std::move(cancelling)), QString()) << "cancelled, not refused as printed";
    EXPECT_EQ(await(std::move(running)), 2);
    EXPECT_EQ(stored(unwanted.id).status, LocalPrintJobStatus::cancelled);
    EXPECT_EQ(stored(last.id).status, LocalPrintJobStatus::completed);
    ASSERT_TRUE(busy.waitForJobs(2, 30000));
    EXPECT_EQ(busy.connectionCount(), 2) << "the cancelled job never went to the printer";
}

// An address in brackets that holds no IPv6 address, kept by an earlier printer dialog, sends nothing
// anywhere: the system would read "[0177.0.0.1]" without its brackets as 127.0.0.1 (and "[010.0.0.1]"
// as 8.0.0.1). The job fails for its address, certainly not printed, and the printer listening at
// the machine the system would have picked takes no connection.
TEST_F(PrintRunTest, AnAddressInBracketsThatIsNoIpv6AddressSendsNothing) {
    for (const char* host : {"[0177.0.0.1]", "[127.0.0.1]", "[127.000.000.001]", "[localhost]"}) {
        SCOPED_TRACE(host);
        const LocalPrintJob job = addJob(
            printerWithUri(QStringLiteral("tcp://%1:%2").arg(QString::fromLatin1(host)).arg(printer.port())));
        EXPECT_EQ(await(makeRun()->printPendingJobs()), 0);
        const LocalPrintJob failed = stored(job.id);
        EXPECT_EQ(failed.status, LocalPrintJobStatus::failed);
        EXPECT_FALSE(failed.uncertainResult) << "nothing was sent";
        EXPECT_EQ(failed.lastError, QString::fromLatin1(PrintFailure::addressInvalid));
    }
    EXPECT_EQ(printer.connectionCount(), 0);
    EXPECT_TRUE(printer.jobs().empty());
}

// One printer whose address is written two ways (a back-office record "127.000.000.001", the
// terminal's own "127.0.0.1"; an IPv4 address written as IPv6; an IPv6 address with its zeros
// written out) is one printer: its jobs wait for each other, never two connections at once, which a
// printer busy with the first would take in part and then leave as "may have printed".
TEST_F(PrintRunTest, OnePrinterUnderTwoSpellingsOfItsAddressPrintsOneJobAtATime) {
    const struct {
        QHostAddress listening;
        const char* first;
        const char* second;
    } cases[] = {
        {QHostAddress(QHostAddress::LocalHost), "127.0.0.1", "127.000.000.001"},
        {QHostAddress(QHostAddress::LocalHost), "127.0.0.1", "[::ffff:127.0.0.1]"},
        {QHostAddress(QHostAddress::LocalHost), "[::FFFF:7F00:1]", "127.0.0.1"},
        {QHostAddress(QHostAddress::LocalHostIPv6), "[::1]", "[0:0:0:0:0:0:0:1]"},
        {QHostAddress(QHostAddress::LocalHostIPv6), "[0000::0001]", "[::1]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.first) + " and " + c.second);
        FakeThermalPrinter busy(c.listening, 2048);
        busy.setMode(FakeThermalPrinter::Mode::stall);
        const auto at = [&busy](const char* host) {
            return printerWithUri(
                QStringLiteral("tcp://%1:%2").arg(QString::fromLatin1(host)).arg(busy.port()));
        };
        const LocalPrintJob first = addJob(at(c.first), 1, "receipt", test::receiptPayload("both", 12));
        const LocalPrintJob second = addJob(at(c.second), 1, "receipt", test::receiptPayload("both", 12));
        auto run = makePatientRun(); // the printer takes the first job once the test lets it read
        QCoro::Task<int> running = run->printPendingJobs();
        ASSERT_TRUE(waitUntil([&] {
            return stored(first.id).status == LocalPrintJobStatus::printing && busy.connectionCount() >= 1;
        }));
        EXPECT_EQ(stored(second.id).status, LocalPrintJobStatus::pending)
            << "waits for the printer's first job";
        EXPECT_EQ(busy.connectionCount(), 1) << "one connection at a time";

        busy.resume();
        EXPECT_EQ(await(std::move(running)), 2);
        ASSERT_TRUE(busy.waitForJobs(2, 30000));
        EXPECT_EQ(busy.connectionCount(), 2);
        for (const QByteArray& job : busy.jobs())
            EXPECT_TRUE(DecodedEscPos::decode(job).ok) << "each job whole";
    }
}

// A run stores nothing of a job before its first byte may leave, so what a stop finds there says
// the job was never sent, and it prints by itself once. The record that says it may have printed is
// written, and synced to disk, before the first byte goes into the printer's connection or to the
// host's channel. For each stage the job passes, the writes of its record stored by then.
TEST_F(PrintRunTest, AJobIsRecordedAsPrintingOnlyOnceAByteOfItMayLeave) {
    host->installed.push_back({QStringLiteral("Counter"), QStringLiteral("USB001"), false});
    const struct {
        const char* why;
        QString uri;
        QStringList stages;
    } cases[] = {
        {"a network printer",
         printerUri(),
         {"taken:", "drawn:", "connected:", "claimed: printing flush", "first byte: printing flush",
          "last byte: printing flush"}},
        {"a printer installed on this computer, through the host",
         installedPrinterUri("Counter"),
         {"taken:", "drawn:", "claimed: printing flush", "first byte: printing flush",
          "last byte: printing flush"}},
    };
    const auto nameOf = [](PrintStage stage) {
        switch (stage) {
        case PrintStage::taken: return QStringLiteral("taken:");
        case PrintStage::drawn: return QStringLiteral("drawn:");
        case PrintStage::connected: return QStringLiteral("connected:");
        case PrintStage::claimed: return QStringLiteral("claimed:");
        case PrintStage::firstByteOut: return QStringLiteral("first byte:");
        case PrintStage::lastByteTaken: return QStringLiteral("last byte:");
        }
        return QString();
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        auto disk = std::make_shared<tpos::testing::FailingOfflineStore>(store);
        QStringList writes; // each write of a job's record by its status, and each sync to disk
        disk->beforeCall = [&writes](const tpos::testing::StoreCall& call) {
            using Kind = tpos::testing::StoreCall::Kind;
            if (call.is(Kind::put, LocalPrintJob::collection))
                writes << QString::fromStdString(call.record->value("status", std::string()));
            if (call.kind == Kind::flush) writes << QStringLiteral("flush");
        };
        QStringList stages;
        PrintRunOptions options;
        options.passing = [&](PrintStage stage, const LocalPrintJob&) {
            stages << (nameOf(stage) + (writes.isEmpty() ? QString() : QLatin1Char(' ') + writes.join(' ')));
        };
        const LocalPrintJob job = addJob(printerWithUri(c.uri));
        EXPECT_EQ(await(std::make_shared<PrintRun>(disk, host, clock, uuidV4, options)->printPendingJobs()),
                  1);
        EXPECT_EQ(stages, c.stages);
        EXPECT_EQ(writes, (QStringList{"printing", "flush", "completed"}));
        const LocalPrintJob printed = stored(job.id);
        EXPECT_EQ(printed.status, LocalPrintJobStatus::completed);
        EXPECT_EQ(printed.attemptCount, 1);
        EXPECT_EQ(printed.lastAttemptAt, clock->now());
    }
}

// A job whose record cannot say that it may have printed (a full disk) is not sent: not a byte
// reaches the printer, and it fails as not sent, so it prints by itself once the disk takes it.
TEST_F(PrintRunTest, AJobThatCannotBeRecordedAsPrintingSendsNothingAndPrintsLater) {
    auto disk = std::make_shared<tpos::testing::FailingOfflineStore>(store);
    const std::shared_ptr<const bool> failed = disk->failOnce([](const tpos::testing::StoreCall& call) {
        return call.is(tpos::testing::StoreCall::Kind::put, LocalPrintJob::collection);
    });
    const LocalPrintJob job = addJob(printerWithUri(printerUri()));
    auto run = std::make_shared<PrintRun>(disk, host, clock, uuidV4, PrintRunOptions{});
    EXPECT_EQ(await(run->printPendingJobs()), 0);
    EXPECT_TRUE(*failed);
    const LocalPrintJob notSent = stored(job.id);
    EXPECT_EQ(notSent.status, LocalPrintJobStatus::failed);
    EXPECT_FALSE(notSent.uncertainResult) << "nothing left for the printer";
    EXPECT_EQ(PrintRun::paperStateOf(notSent), PaperState::notSentRetrying);
    EXPECT_EQ(notSent.attemptCount, 1);
    ASSERT_TRUE(waitUntil([&] { return printer.jobs().size() == printer.connectionCount(); }))
        << "every connection of the attempt ended";
    for (const QByteArray& connection : printer.jobs())
        EXPECT_TRUE(connection.isEmpty()) << connection.size() << " bytes reached the printer";

    auto worker = std::make_shared<PrintQueueWorker>(run);
    EXPECT_EQ(await(worker->flush(true)), 1) << "the worker's own retry";
    ASSERT_TRUE(
        waitUntil([&] { return !printer.jobs().isEmpty() && !printer.jobs().constLast().isEmpty(); }));
    EXPECT_TRUE(DecodedEscPos::decode(printer.jobs().constLast()).ok);
    EXPECT_EQ(stored(job.id).status, LocalPrintJobStatus::completed);
}

// The customer printer changed (here the same machine set up again under a new record) while a
// sale's receipt waited for it, the printer off at the pay key: the cashier's reprint is that
// receipt. It prints once, on the printer that takes the receipts now, and the receipt queued for the
// old record is taken back, so the queue's worker never prints it as well once the printer answers.
TEST_F(PrintRunTest, AReprintAfterThePrinterChangedIsTheReceiptThatNeverPrinted) {
    const std::shared_ptr<PrintRun> run = makeRun();
    auto service = std::make_shared<PrinterService>(store, uuidV4, clock);
    service->setPrintRunner([run](QStringList asked) { return run->printPendingJobs(std::move(asked)); });
    const QByteArray uri = printerUri().toUtf8();
    const PrintableInvoice sale(printfx::invoice("inv-1"), QStringLiteral("1-00007"));

    printer.refuse(); // off at the pay key
    const LocalPrintJob receipt = await(service->enqueueReceipt(
        Json::array({printfx::printer("front", "Front", Json{{"usage", "customer"}}, uri.constData())}),
        sale));
    await(run->printPendingJobs());
    ASSERT_EQ(stored(receipt.id).status, LocalPrintJobStatus::failed);
    ASSERT_FALSE(stored(receipt.id).uncertainResult) << "refused: nothing printed";

    ASSERT_TRUE(printer.reopen());
    clock->advanceSeconds(60); // a manager set the printer up again meanwhile
    const Json now = printfx::printer("front-2", "Front", Json{{"usage", "customer"}}, uri.constData());
    const LocalPrintJob reprint = await(service->enqueueReprint(Json::array({now}), sale));
    await(service->printPendingJobs({reprint.id}));
    ASSERT_TRUE(printer.waitForJobs(1));
    EXPECT_EQ(stored(reprint.id).status, LocalPrintJobStatus::completed);
    EXPECT_FALSE(reprint.payload.contains("reprint")) << "the customer never had it: no copy mark";

    EXPECT_EQ(await(run->retryFailedJobs(false)), 0) << "the old record's receipt is put back";
    EXPECT_EQ(await(run->printPendingJobs()), 0) << "and printed a second time";
    EXPECT_EQ(stored(receipt.id).status, LocalPrintJobStatus::cancelled);
    const std::optional<LocalPrintJob> salesReceipt = await(service->saleJobs("inv-1")).receipt;
    ASSERT_TRUE(salesReceipt);
    EXPECT_EQ(salesReceipt->id, reprint.id) << "what a notice and the sale's owed step read";
    EXPECT_EQ(printer.jobs().size(), 1);
}

namespace {

// The program's own printer service and print run over `store`, as a start builds them, with a
// manager at the till.
struct TerminalPrinting {
    explicit TerminalPrinting(const std::shared_ptr<MemoryOfflineStore>& store,
                              const std::shared_ptr<RawPrinterChannel>& host) {
        container.overrideWith(offlineStoreProvider, std::static_pointer_cast<OfflineStore>(store));
        container.overrideWith(rawPrinterChannelProvider, host);
        service = container.read(printerServiceProvider);
        service->setSetUpBy([] { return tpos::testing::employeeWith("1", "manager", std::nullopt); });
    }
    ProviderContainer container;
    std::shared_ptr<PrinterService> service;
};

PrinterSetup printerSetUp(const char* name, const char* usage, const FakeThermalPrinter& at) {
    PrinterSetup setup;
    setup.name = QString::fromLatin1(name);
    setup.connectionUri = QStringLiteral("tcp://127.0.0.1:%1").arg(at.port());
    setup.usage = QString::fromLatin1(usage);
    setup.language = QStringLiteral("en");
    return setup;
}

} // namespace

// A receipt printer and a kitchen printer were off while two sales were paid, and came back at new
// addresses (a new lease from the router), which a manager set them up with; then the terminal was
// restarted. What waited for them goes to them where they are now, each once: the receipts and
// kitchen tickets, the cashier's reprint of a receipt that never printed (that very receipt), and a
// kitchen ticket that may have printed in part, sent again once the kitchen was asked. Nothing goes
// to the old addresses, also once something answers there again.
TEST_F(PrintRunTest, PaperWaitingForAPrinterGoesToThePrinterAsItIsSetUpNow) {
    FakeThermalPrinter frontBefore, kitchenBefore; // the printers' old addresses
    FakeThermalPrinter frontNow, kitchenNow;       // where the same printers answer now
    frontBefore.refuse();
    kitchenBefore.refuse();
    const PrintableInvoice saleA(printfx::invoice("sale-a"), QStringLiteral("1-00011"));
    const PrintableInvoice saleB(printfx::invoice("sale-b"), QStringLiteral("1-00012"));
    StoredSaleJobs paperA, paperB;
    {
        TerminalPrinting before(store, host);
        PrinterSetup front = printerSetUp("Front", "customer", frontBefore);
        PrinterSetup kitchen = printerSetUp("Grill", "kitchen", kitchenBefore);
        const PosPrinter frontPrinter = await(before.service->saveLocalPrinter(front));
        const PosPrinter kitchenPrinter = await(before.service->saveLocalPrinter(kitchen));
        await(before.service->enqueueReceipt(Json::array(), saleA));
        await(before.service->enqueueReceipt(Json::array(), saleB));
        EXPECT_EQ(await(before.service->printPendingJobs()), 0) << "both printers off";
        paperA = await(before.service->saleJobs("sale-a"));
        paperB = await(before.service->saleJobs("sale-b"));
        ASSERT_TRUE(paperA.receipt && paperB.receipt);
        ASSERT_EQ(paperA.kitchen.size(), 1u);
        ASSERT_EQ(paperB.kitchen.size(), 1u);
        for (const QString& id : {paperA.receipt->id, paperB.receipt->id, paperA.kitchen[0].id}) {
            EXPECT_EQ(stored(id).status, LocalPrintJobStatus::failed) << id.toStdString();
            EXPECT_FALSE(stored(id).uncertainResult) << "refused: nothing printed";
        }
        // Sale B's kitchen ticket was cut off part-way at the old address: it may have printed.
        LocalPrintJob cutOff = stored(paperB.kitchen[0].id);
        cutOff.uncertainResult = true;
        PrintFailure{PrintFailure::cutOff}.storeIn(cutOff);
        await(PrintJobStore(store, clock).put(cutOff));

        front.connectionUri = QStringLiteral("tcp://127.0.0.1:%1").arg(frontNow.port());
        kitchen.connectionUri = QStringLiteral("tcp://127.0.0.1:%1").arg(kitchenNow.port());
        await(before.service->updatePrinterSettings(frontPrinter, front));
        await(before.service->updatePrinterSettings(kitchenPrinter, kitchen));
    }

    TerminalPrinting after(store, host); // the terminal started again
    const LocalPrintJob reprint = await(after.service->enqueueReprint(Json::array(), saleA));
    EXPECT_EQ(reprint.id, paperA.receipt->id) << "the reprint is the receipt that never printed";
    EXPECT_EQ(await(after.service->printPendingJobs({reprint.id})), 1);
    ASSERT_TRUE(frontNow.waitForJobs(1)) << "the reprint, where the receipt printer is now";

    const std::shared_ptr<PrintQueueWorker> worker = after.container.read(printQueueWorkerProvider);
    EXPECT_EQ(await(worker->flush(true)), 2) << "sale B's receipt and sale A's kitchen ticket";
    ASSERT_TRUE(frontNow.waitForJobs(2));
    ASSERT_TRUE(kitchenNow.waitForJobs(1));
    EXPECT_EQ(await(after.container.read(restaurantOrderPrinterProvider)->sendAgain({paperB.kitchen[0].id})),
              1)
        << "checked with the kitchen: send again";
    EXPECT_EQ(await(worker->flush(true)), 1);
    ASSERT_TRUE(kitchenNow.waitForJobs(2));

    ASSERT_TRUE(frontBefore.reopen());
    ASSERT_TRUE(kitchenBefore.reopen());
    EXPECT_EQ(await(worker->flush(true)), 0) << "nothing is left for the old addresses";
    for (const QString& id :
         {paperA.receipt->id, paperB.receipt->id, paperA.kitchen[0].id, paperB.kitchen[0].id}) {
        EXPECT_EQ(stored(id).status, LocalPrintJobStatus::completed) << id.toStdString();
    }
    EXPECT_EQ(frontNow.jobs().size(), 2) << "each receipt once";
    EXPECT_EQ(kitchenNow.jobs().size(), 2) << "each ticket once";
    for (const QByteArray& paper : frontNow.jobs() + kitchenNow.jobs())
        EXPECT_TRUE(DecodedEscPos::decode(paper).ok) << "whole";
    EXPECT_EQ(frontBefore.connectionCount(), 0);
    EXPECT_EQ(kitchenBefore.connectionCount(), 0);
    EXPECT_EQ(printer.connectionCount(), 0);
}

// A manager gives a printer its new address while a run is on its way to the old one (stalled there,
// out of paper). The jobs still waiting go to the new address on its own lane, one after another;
// the run at the old address finishes the job it holds and sends none of the others, to either
// address.
TEST_F(PrintRunTest, AJobWhosePrinterMovedWhileARunWasOnItsWayPrintsOnceOnTheNewAddress) {
    FakeThermalPrinter before(QHostAddress(QHostAddress::LocalHost), 2048);
    FakeThermalPrinter now(QHostAddress(QHostAddress::LocalHost), 2048);
    before.setMode(FakeThermalPrinter::Mode::stall);
    now.setMode(FakeThermalPrinter::Mode::stall);
    const auto at = [](const FakeThermalPrinter& where) {
        return printerWithUri(QStringLiteral("tcp://127.0.0.1:%1").arg(where.port()));
    };
    auto setUp = std::make_shared<Json>(at(before));
    PrintRunOptions options;
    options.tcp.connect = 60s;
    options.tcp.flush = 60s; // each printer holds its job until the test lets it read
    options.printerNow = [setUp](QString id) -> QCoro::Task<std::optional<PosPrinter>> {
        if (id != QLatin1String("p1")) co_return std::nullopt;
        co_return PosPrinter::fromJson(*setUp);
    };
    auto run = std::make_shared<PrintRun>(store, host, clock, uuidV4, options);
    const LocalPrintJob first = addJob(at(before), 1, "receipt", test::receiptPayload("both", 12));
    const LocalPrintJob second = addJob(at(before), 1, "receipt", test::receiptPayload("both", 12));
    const LocalPrintJob third = addJob(at(before));

    QCoro::Task<int> atTheOldAddress = run->printPendingJobs();
    ASSERT_TRUE(waitUntil([&] { return stored(first.id).status == LocalPrintJobStatus::printing; }));
    *setUp = at(now); // the manager's edit
    QCoro::Task<int> atTheNewAddress = run->printPendingJobs();
    ASSERT_TRUE(waitUntil([&] { return stored(second.id).status == LocalPrintJobStatus::printing; }));

    EXPECT_EQ(now.connectionCount(), 1) << "one job at a time at the new address";
    before.resume();
    now.resume();
    EXPECT_EQ(await(std::move(atTheOldAddress)), 1) << "only the job it held";
    EXPECT_EQ(await(std::move(atTheNewAddress)), 2);
    ASSERT_TRUE(before.waitForJobs(1, 60000));
    ASSERT_TRUE(now.waitForJobs(2, 60000));
    EXPECT_EQ(before.connectionCount(), 1);
    EXPECT_EQ(now.connectionCount(), 2);
    for (const LocalPrintJob& job : {first, second, third})
        EXPECT_EQ(stored(job.id).status, LocalPrintJobStatus::completed) << job.id.toStdString();
}

// A job whose printer this device no longer has (removed, or no longer the register's) goes where it
// was made for, as it always did, and its failure there is told as before.
TEST_F(PrintRunTest, AJobWhosePrinterIsGoneGoesWhereItWasMadeFor) {
    PrintRunOptions options;
    options.printerNow = [](QString) -> QCoro::Task<std::optional<PosPrinter>> { co_return std::nullopt; };
    auto run = std::make_shared<PrintRun>(store, host, clock, uuidV4, options);
    const LocalPrintJob printed = addJob(printerWithUri(printerUri()));
    EXPECT_EQ(await(run->printPendingJobs()), 1);
    ASSERT_TRUE(printer.waitForJobs(1));
    EXPECT_EQ(stored(printed.id).status, LocalPrintJobStatus::completed);

    FakeThermalPrinter off;
    off.refuse();
    const LocalPrintJob refused =
        addJob(printerWithUri(QStringLiteral("tcp://127.0.0.1:%1").arg(off.port())));
    EXPECT_EQ(await(run->printPendingJobs()), 0);
    const LocalPrintJob failed = stored(refused.id);
    EXPECT_EQ(failed.status, LocalPrintJobStatus::failed);
    EXPECT_EQ(failed.lastError, QString::fromLatin1(PrintFailure::refused));
    EXPECT_EQ(printer.connectionCount(), 1);
}

// A printer that hangs up on the connection while the run records the job as printing (a printer
// busy with another terminal, or one that drops a connection it holds idle) was handed not a byte:
// the job fails as not sent, never as "may have printed", and prints by itself once the printer
// takes it.
TEST_F(PrintRunTest, APrinterThatHangsUpBeforeTheFirstByteLeftFailsTheJobAsNotSent) {
    printer.setMode(FakeThermalPrinter::Mode::closeEarly);
    PrintRunOptions options;
    options.tcp.connect = 2000ms;
    options.tcp.flush = 400ms;
    QTcpSocket* connection = nullptr;
    options.tcpConnector = [&connection](QTcpSocket& socket, const QString& host, quint16 port) {
        connection = &socket;
        socket.connectToHost(host, port, QIODevice::WriteOnly);
    };
    // The record is written once the connection is open: the printer has hung up on it, and the
    // terminal has seen it, by then (as it may while a slow disk syncs the record).
    bool hungUp = false;
    options.passing = [&connection, &hungUp](PrintStage stage, const LocalPrintJob&) {
        if (stage != PrintStage::connected || hungUp) return;
        hungUp = true;
        EXPECT_TRUE(waitUntil([&] { return connection->state() == QAbstractSocket::UnconnectedState; }));
    };
    const LocalPrintJob job = addJob(printerWithUri(printerUri()), 1, "receipt", test::receiptPayload("en"));
    auto run = std::make_shared<PrintRun>(store, host, clock, uuidV4, options);
    EXPECT_EQ(await(run->printPendingJobs()), 0);
    EXPECT_EQ(printer.connectionCount(), 1);
    const LocalPrintJob notSent = stored(job.id);
    EXPECT_EQ(notSent.status, LocalPrintJobStatus::failed);
    EXPECT_FALSE(notSent.uncertainResult) << "not a byte was handed to the system for the printer";
    EXPECT_EQ(PrintRun::paperStateOf(notSent), PaperState::notSentRetrying);

    printer.setMode(FakeThermalPrinter::Mode::accept);
    auto worker = std::make_shared<PrintQueueWorker>(run);
    EXPECT_EQ(await(worker->flush(true)), 1) << "the worker's own retry";
    ASSERT_TRUE(printer.waitForJobs(1));
    EXPECT_TRUE(DecodedEscPos::decode(printer.jobs().constLast()).ok);
    EXPECT_EQ(stored(job.id).status, LocalPrintJobStatus::completed);
}
