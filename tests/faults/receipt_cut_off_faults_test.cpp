#include "app/app_main.h"
#include "app/tarvelo_pos_app.h"
#include "core/localization/locale_notifier.h"
#include "core/offline/box_offline_store.h"
#include "core/offline/offline_database.h"
#include "core/storage/app_paths.h"
#include "core/storage/file_secure_store.h"
#include "core/utils/wait_for.h"
#include "faults/driver_journal.h"
#include "faults/sale_stream.h"
#include "faults/stream_driver.h"
#include "features/invoices/data/owed_sale_steps.h"
#include "shared/services/printing/runs/print_cut_off_notices.h"
#include "shared/services/printing/runs/print_job_store.h"
#include "shared/services/printing/runs/print_run.h"
#include "shared/services/printing/transport/raw_printer_channel.h"
#include "shared/ui/router/router_view.h"
#include "shared/ui/widgets/app_toast.h"
#include "shared/ui/widgets/notice_board.h"
#include "support/async_test.h"
#include "support/esc_pos_stream_decoder.h"
#include "support/fake_thermal_printer.h"
#include "support/root_view_support.h"

#include <QCoreApplication>
#include <QFile>
#include <QMainWindow>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace tpos::faults {
namespace {

struct PaperDriverEnd {
    bool killed = false;
    int exitCode = 0;
    QString errors;
};

// Runs a driver to its end (or its kill) while this process keeps serving the printer it prints on.
PaperDriverEnd runPaperDriver(const DriverOptions& options) {
    QProcess process;
    process.setProgram(QCoreApplication::applicationFilePath());
    process.setArguments(QStringList{QStringLiteral("--driver")} + options.toArguments());
    process.start();
    PaperDriverEnd end;
    if (!QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 600'000)) {
        process.kill();
        process.waitForFinished();
        end.exitCode = -1;
        end.errors = QStringLiteral("driver timed out");
        return end;
    }
    end.killed = process.exitStatus() == QProcess::CrashExit;
    end.exitCode = process.exitCode();
    end.errors = QString::fromUtf8(process.readAllStandardError());
    return end;
}

int checkoutStepOfTheDay() {
    for (std::size_t index = 0; index < saleStream().size(); ++index)
        if (saleStream()[index].kind == StepKind::checkoutSale) return static_cast<int>(index);
    return -1;
}

// The shop day up to the sale paid through the checkout, traced and with a snapshot of the home
// folder as each step starts, printing on the printers at these ports (0: none).
DriverOptions paperDay(const QTemporaryDir& dir, quint16 receiptPort, quint16 kitchenPort = 0) {
    DriverOptions day;
    day.root = dir.filePath(QStringLiteral("day"));
    day.untilStep = checkoutStepOfTheDay() + 1;
    day.snapshotDir = dir.filePath(QStringLiteral("snapshots"));
    day.tracePath = dir.filePath(QStringLiteral("trace.tsv"));
    if (receiptPort) day.receiptPrinter = QStringLiteral("tcp://127.0.0.1:%1").arg(receiptPort);
    if (kitchenPort) day.kitchenPrinter = QStringLiteral("tcp://127.0.0.1:%1").arg(kitchenPort);
    return day;
}

// The same day played again from the snapshot of the sale's step in "home", killed before the
// sale's write `killEvent`.
DriverOptions killedInTheSale(const QTemporaryDir& dir, const DriverOptions& day, int killEvent) {
    DriverOptions crash;
    crash.root = dir.filePath(QStringLiteral("home"));
    crash.killStep = day.untilStep - 1;
    crash.killEvent = killEvent;
    StreamDriver::copyHome(dir.filePath(QStringLiteral("snapshots/step-%1").arg(crash.killStep)), crash.root);
    crash.receiptPrinter = day.receiptPrinter;
    crash.kitchenPrinter = day.kitchenPrinter;
    return crash;
}

// The events of one step in a driver's trace whose write starts with `what`, in order.
std::vector<int> tracedWrites(const QString& tracePath, int step, const QByteArray& what) {
    std::vector<int> events;
    QFile trace(tracePath);
    if (!trace.open(QIODevice::ReadOnly)) return events;
    for (const QByteArray& line : trace.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() < 3 || fields[0].toInt() != step) continue;
        if (fields[2].startsWith(what)) events.push_back(fields[1].toInt());
    }
    return events;
}

// The shop day played to the sale through the checkout, then played again and killed while the
// sale's receipt prints: after its claim, before the printed receipt is recorded, so the receipt
// reached the printer and its job is left printing. The killed day's home is `crash->root`.
void killWhileTheReceiptPrints(const QTemporaryDir& dir, test::FakeThermalPrinter& front,
                               DriverOptions* crash) {
    const int checkoutStep = checkoutStepOfTheDay();
    ASSERT_GE(checkoutStep, 0);
    const DriverOptions day = paperDay(dir, front.port());
    const PaperDriverEnd calibration = runPaperDriver(day);
    ASSERT_EQ(calibration.exitCode, driverDone) << calibration.errors.toStdString();
    ASSERT_TRUE(front.waitForJobs(1)) << "the sale's receipt, printed after the pay key";
    // The receipt job's writes in the sale's step: stored, claimed, printed.
    const std::vector<int> receiptWrites =
        tracedWrites(day.tracePath, checkoutStep, "put print_jobs/receipt:");
    ASSERT_EQ(receiptWrites.size(), 3u);
    *crash = killedInTheSale(dir, day, receiptWrites[2]);
    const PaperDriverEnd crashed = runPaperDriver(*crash);
    ASSERT_TRUE(crashed.killed) << crashed.errors.toStdString();
    ASSERT_TRUE(front.waitForJobs(2)) << "the receipt was on paper before the kill";
}

// Waits until no process of this one holds the boxes of `home` open any more (a terminal that has
// gone lets them go on a worker).
bool boxesAreFree(const QString& home) {
    return QTest::qWaitFor(
        [&] {
            try {
                FileSecureStore secure(home + QStringLiteral("/ApplicationSupport"));
                tpos::waitFor(OfflineDatabase::open(secure, home + QStringLiteral("/Documents")));
                return true;
            } catch (const std::exception&) {
                return false;
            }
        },
        60000);
}

// One start of the program on the home folder a killed driver left, the way its entry point starts
// it: the boxes opened, what the stop cut short finished, the root view in its window, in English,
// talking to a test back-office on loopback. `printClock` stands in for the print queue's clock.
class StartedTerminal {
public:
    explicit StartedTerminal(const QString& home, std::shared_ptr<const Clock> printClock = {}) {
        AppPaths::setRoot(home);
        backoffice.listen(0);
        window.resize(1280, 720);
        started = startTerminal(container, &window, nullptr, [&](ProviderContainer& providers) {
            pointAtBackoffice(providers, backoffice);
            disableUpdateChecks(providers);
            providers.read(localeStateProvider)->setLocale(QLocale(QStringLiteral("en")));
            if (printClock) {
                providers.overrideWith(printRunProvider,
                                       std::make_shared<PrintRun>(providers.read(offlineStoreProvider),
                                                                  providers.read(rawPrinterChannelProvider),
                                                                  printClock));
            }
        });
        if (started != 0) return;
        root()->router()->setTransitionsEnabled(false);
        window.show();
    }
    ~StartedTerminal() {
        AppToast::dismissCurrent();
        AppPaths::setRoot(previousRoot);
    }

    TarveloPosApp* root() { return qobject_cast<TarveloPosApp*>(window.centralWidget()); }
    std::shared_ptr<OfflineStore> store() { return container.read(offlineStoreProvider); }
    std::shared_ptr<PrintRun> printRun() { return container.read(printRunProvider); }
    // The start-up screen has handed over to the next page.
    bool pastStartUp() {
        const QString at = root()->router()->location();
        return !at.isEmpty() && at != QStringLiteral("/") && at != QStringLiteral("/splash");
    }
    QString warning() const {
        const AppToast* shown = AppToast::current();
        return shown && shown->kind() == ToastKind::warning ? shown->message() : QString();
    }
    // What the start had to say, as the staff selection's notice board shows it, or (a start that
    // hands over to the sign-in, as this terminal's) the warning toast.
    QStringList told() {
        QWidget* page = root()->router()->currentPage();
        const NoticeBoard* notices = page ? page->findChild<NoticeBoard*>() : nullptr;
        if (notices && notices->isVisible()) return notices->lines();
        return warning().isEmpty() ? QStringList() : warning().split(QLatin1Char('\n'));
    }
    std::vector<LocalPrintJob> jobsOf(const QString& invoice) {
        std::vector<LocalPrintJob> jobs;
        for (const OfflineStoreEntry& entry :
             tpos::waitFor(store()->getAllEntries(QStringLiteral("print_jobs")))) {
            LocalPrintJob job = LocalPrintJob::fromJson(entry.value);
            if (job.invoiceReference == invoice) jobs.push_back(std::move(job));
        }
        return jobs;
    }

    int started = -1;

private:
    const ScopedAppTheme theme; // the start dresses the application in the theme; taken off after
    const QString previousRoot = AppPaths::root();
    TestBackoffice backoffice;
    ProviderContainer container; // outlives the window that shows its services

public:
    QMainWindow window;
};

// What a printer had of a job when the terminal stopped.
enum class PaperBeforeTheStop { noConnection, connectionWithoutAByte, someBytes, wholeJob };

// A stop as a job of the sale passes one stage on its way to its printer, and what the next start
// makes of it. Before its first byte may have left, the job is not sent: it prints by itself once
// and the start tells nothing of it. From then on it may have printed: the start tells it as cut
// off, and nothing prints it again by itself.
struct StopOnTheWayToPaper {
    const char* why;
    const char* stage; // the terminal is killed as the job passes it
    const char* job;   // the job's id starts so
    PaperBeforeTheStop before;
    bool doubted;
};

// The jobs stored in `home` (no terminal holding its boxes) whose id starts with `prefix`.
std::vector<LocalPrintJob> jobsLeftIn(const QString& home, const QString& prefix) {
    FileSecureStore secure(home + QStringLiteral("/ApplicationSupport"));
    BoxOfflineStore left(tpos::waitFor(OfflineDatabase::open(secure, home + QStringLiteral("/Documents"))));
    std::vector<LocalPrintJob> jobs;
    for (const OfflineStoreEntry& entry : tpos::waitFor(left.getAllEntries(LocalPrintJob::collection)))
        if (entry.key.startsWith(prefix)) jobs.push_back(LocalPrintJob::fromJson(entry.value));
    return jobs;
}

// The shop day to the sale through the checkout, killed where `row` says while the sale's paper
// prints, then started again: what the job's printer received before the stop and after the start,
// the job as the stop left it and as the start leaves it, and what the start tells. A kitchen row
// prints on a register whose receipts print only when asked, so the kitchen ticket is the only
// paper on its way when the terminal stops.
void stopOnTheWayToPaper(const StopOnTheWayToPaper& row) {
    const bool kitchenRow = QString::fromLatin1(row.job).startsWith(QStringLiteral("kitchen"));
    test::FakeThermalPrinter front;
    test::FakeThermalPrinter kitchen;
    test::FakeThermalPrinter& paper = kitchenRow ? kitchen : front;
    const int checkoutStep = checkoutStepOfTheDay();
    ASSERT_GE(checkoutStep, 0);
    QTemporaryDir dir;
    DriverOptions day;
    day.root = dir.filePath(QStringLiteral("home"));
    day.untilStep = checkoutStep;
    day.receiptPrinter = QStringLiteral("tcp://127.0.0.1:%1").arg(front.port());
    if (kitchenRow) {
        day.kitchenPrinter = QStringLiteral("tcp://127.0.0.1:%1").arg(kitchen.port());
        day.receiptsWhenAsked = true;
    }
    const PaperDriverEnd beforeTheSale = runPaperDriver(day);
    ASSERT_EQ(beforeTheSale.exitCode, driverDone) << beforeTheSale.errors.toStdString();
    DriverOptions sale = day;
    sale.untilStep = checkoutStep + 1;
    sale.killPrintStage = QString::fromLatin1(row.stage);
    sale.killPrintJob = QString::fromLatin1(row.job);
    const PaperDriverEnd stopped = runPaperDriver(sale);
    ASSERT_TRUE(stopped.killed) << "never passed the stage: " << stopped.errors.toStdString();

    // What the printer had when the terminal stopped (a connection it held ends with the process).
    switch (row.before) {
    case PaperBeforeTheStop::noConnection: break; // counted after the start: one connection in all
    case PaperBeforeTheStop::connectionWithoutAByte:
        ASSERT_TRUE(paper.waitForJobs(1, 60000));
        EXPECT_TRUE(paper.jobs()[0].isEmpty()) << paper.jobs()[0].size() << " bytes";
        break;
    case PaperBeforeTheStop::someBytes:
        ASSERT_TRUE(paper.waitForJobs(1, 60000));
        EXPECT_FALSE(paper.jobs()[0].isEmpty());
        break;
    case PaperBeforeTheStop::wholeJob:
        ASSERT_TRUE(paper.waitForJobs(1, 60000));
        EXPECT_TRUE(test::DecodedEscPos::decode(paper.jobs()[0]).ok) << "the whole ticket";
        break;
    }
    const int paperBeforeTheStart = row.before == PaperBeforeTheStop::noConnection ? 0 : 1;

    // The job as the stop left it: not sent (as it was queued), or printing.
    ASSERT_TRUE(boxesAreFree(day.root));
    const std::vector<LocalPrintJob> left = jobsLeftIn(day.root, QString::fromLatin1(row.job));
    ASSERT_EQ(left.size(), 1u);
    const LocalPrintJob job = left[0];
    if (row.doubted) {
        EXPECT_EQ(job.status, LocalPrintJobStatus::printing);
        EXPECT_TRUE(job.claimToken && job.claimedAt);
        EXPECT_EQ(job.attemptCount, 1);
    } else {
        EXPECT_EQ(job.status, LocalPrintJobStatus::pending);
        EXPECT_FALSE(job.claimToken || job.claimedAt || job.lastAttemptAt);
        EXPECT_EQ(job.attemptCount, 0) << "an attempt that sent nothing and ended nowhere";
    }

    StartedTerminal start(day.root);
    ASSERT_EQ(start.started, 0);
    std::shared_ptr<PrintRun> run = start.printRun();
    if (row.doubted) {
        ASSERT_TRUE(waitUntil([&] { return !start.told().isEmpty(); }, 60000)) << "the cut-off paper is told";
        ASSERT_EQ(start.told().size(), 1);
        const QString kind =
            kitchenRow ? QStringLiteral("Kitchen ticket") : QStringLiteral("Customer receipt");
        EXPECT_TRUE(start.told()[0].startsWith(
            QStringLiteral("Printing was cut off when the terminal stopped: ") + kind))
            << start.told()[0].toStdString();
        const std::optional<LocalPrintJob> failed = tpos::waitFor(run->job(job.id));
        ASSERT_TRUE(failed);
        EXPECT_EQ(failed->status, LocalPrintJobStatus::failed);
        EXPECT_TRUE(failed->uncertainResult);
        EXPECT_EQ(failed->lastError, PrintRun::staleError);
        EXPECT_EQ(tpos::waitFor(run->printPendingJobs()), 0);
        settleUi();
        EXPECT_EQ(paper.connectionCount(), 1) << "nothing printed again by itself";
    } else {
        ASSERT_TRUE(paper.waitForJobs(paperBeforeTheStart + 1, 60000))
            << "it prints by itself after the start";
        EXPECT_TRUE(test::DecodedEscPos::decode(paper.jobs().constLast()).ok) << "whole";
        std::optional<LocalPrintJob> printed;
        ASSERT_TRUE(waitUntil([&] {
            printed = tpos::waitFor(run->job(job.id));
            return printed && printed->status == LocalPrintJobStatus::completed;
        }));
        EXPECT_EQ(printed->attemptCount, 1) << "one attempt: the one that printed";
        ASSERT_TRUE(waitUntil([&] { return start.pastStartUp(); }, 60000));
        EXPECT_EQ(tpos::waitFor(run->printPendingJobs()), 0);
        settleUi();
        EXPECT_TRUE(start.told().isEmpty()) << "a job never sent is not told: it just prints";
        EXPECT_TRUE(tpos::waitFor(PrintCutOffNotices(start.store()).untold()).empty());
        EXPECT_EQ(paper.connectionCount(), paperBeforeTheStart + 1) << "printed once";
    }
    if (kitchenRow) EXPECT_EQ(front.connectionCount(), 0) << "a receipt printed only when asked";
}

} // namespace

// The terminal killed as the sale's receipt passes each stage on its way to the printer.
TEST(ReceiptCutOffFaults, AReceiptAStopCaughtBeforeItsFirstByteLeftPrintsByItselfOnceAndIsNotTold) {
    const StopOnTheWayToPaper rows[] = {
        {"taken: taken by the run, nothing drawn", "taken", "receipt:", PaperBeforeTheStop::noConnection,
         false},
        {"drawn: its picture ready, no connection", "drawn", "receipt:", PaperBeforeTheStop::noConnection,
         false},
        {"connected: the printer holds the connection, not a byte written", "connected",
         "receipt:", PaperBeforeTheStop::connectionWithoutAByte, false},
        // The one window left: the record that it may have printed is on disk, and the job is handed
        // to the system in the same turn, right after it. A stop between the two leaves a receipt
        // no printer saw, doubted and told.
        {"claimed: recorded as printing and synced, not yet handed to the system", "claimed",
         "receipt:", PaperBeforeTheStop::connectionWithoutAByte, true},
        {"first byte: the system took the first bytes for the printer", "first-byte",
         "receipt:", PaperBeforeTheStop::someBytes, true},
        {"last byte: the printer took the whole receipt, its outcome not written", "last-byte",
         "receipt:", PaperBeforeTheStop::wholeJob, true},
    };
    for (const StopOnTheWayToPaper& row : rows) {
        SCOPED_TRACE(row.why);
        stopOnTheWayToPaper(row);
    }
}

// A paid order's kitchen ticket caught on its way to the kitchen: one never sent reaches the kitchen
// by itself after the start; one that may have reached it is told, for the kitchen to be asked.
TEST(ReceiptCutOffFaults, AKitchenTicketAStopCaughtBeforeItsFirstByteLeftReachesTheKitchenOnce) {
    const StopOnTheWayToPaper rows[] = {
        {"drawn: its picture ready, no connection", "drawn", "kitchen:", PaperBeforeTheStop::noConnection,
         false},
        {"connected: the kitchen printer holds the connection, not a byte written", "connected",
         "kitchen:", PaperBeforeTheStop::connectionWithoutAByte, false},
        {"claimed: recorded as printing and synced, not yet handed to the system", "claimed",
         "kitchen:", PaperBeforeTheStop::connectionWithoutAByte, true},
        {"first byte: the system took the first bytes for the kitchen", "first-byte",
         "kitchen:", PaperBeforeTheStop::someBytes, true},
    };
    for (const StopOnTheWayToPaper& row : rows) {
        SCOPED_TRACE(row.why);
        stopOnTheWayToPaper(row);
    }
}

// Killed between the sale's commit and its post-sale step: the cart was paid, nothing of its paper
// was queued. The next start finishes the sale's paper: one receipt and one kitchen ticket, each
// printed once, and the person at the till is told that the sale is saved and its receipt went to
// the printer; a second start finds nothing to do and says nothing.
TEST(ReceiptCutOffFaults, ASaleFinishedAtStartGetsItsReceiptAndKitchenTicketOnceAndIsTold) {
    test::FakeThermalPrinter front;
    test::FakeThermalPrinter kitchen;
    const int checkoutStep = checkoutStepOfTheDay();
    ASSERT_GE(checkoutStep, 0);
    QTemporaryDir dir;
    const DriverOptions day = paperDay(dir, front.port(), kitchen.port());
    const PaperDriverEnd calibration = runPaperDriver(day);
    ASSERT_EQ(calibration.exitCode, driverDone) << calibration.errors.toStdString();
    ASSERT_TRUE(front.waitForJobs(1)) << "the sale's receipt";
    ASSERT_TRUE(kitchen.waitForJobs(1)) << "the sale's kitchen ticket";

    // The first print write of the sale's step is the post-sale step queueing its receipt.
    const std::vector<int> printWrites = tracedWrites(day.tracePath, checkoutStep, "put print_jobs/");
    ASSERT_FALSE(printWrites.empty());
    const DriverOptions crash = killedInTheSale(dir, day, printWrites.front());
    const PaperDriverEnd crashed = runPaperDriver(crash);
    ASSERT_TRUE(crashed.killed) << crashed.errors.toStdString();

    // The sale the stop cut short: paid, its commit complete, its cart still there.
    QString session;
    for (const Json& record : DriverJournal(StreamDriver::journalPath(crash.root)).records())
        if (record.value("paying", -1) == checkoutStep)
            session = toQString(record["session"].get<std::string>());
    ASSERT_FALSE(session.isEmpty());
    QString invoice;
    {
        FileSecureStore secure(crash.root + QStringLiteral("/ApplicationSupport"));
        BoxOfflineStore left(
            tpos::waitFor(OfflineDatabase::open(secure, crash.root + QStringLiteral("/Documents"))));
        const std::optional<Json> commit = tpos::waitFor(left.get(QStringLiteral("sale_commits"), session));
        ASSERT_TRUE(commit);
        EXPECT_EQ(commit->value("status", std::string()), "localComplete");
        invoice = toQString(commit->at("invoice").value("local_offline_uuid", std::string()));
        EXPECT_TRUE(tpos::waitFor(left.getAllEntries(QStringLiteral("print_jobs"))).empty())
            << "killed before anything of its paper was queued";
    }
    ASSERT_FALSE(invoice.isEmpty());
    ASSERT_TRUE(boxesAreFree(crash.root));

    QString order;
    {
        StartedTerminal start(crash.root);
        ASSERT_EQ(start.started, 0);
        ASSERT_TRUE(front.waitForJobs(2, 60000)) << "the receipt printed after the restart";
        ASSERT_TRUE(kitchen.waitForJobs(2, 60000)) << "the kitchen ticket printed after the restart";
        std::vector<LocalPrintJob> jobs;
        ASSERT_TRUE(waitUntil([&] {
            jobs = start.jobsOf(invoice);
            return jobs.size() == 2 && jobs[0].status == LocalPrintJobStatus::completed &&
                   jobs[1].status == LocalPrintJobStatus::completed;
        })) << jobs.size();
        QStringList types;
        for (const LocalPrintJob& job : jobs) {
            types << job.type;
            if (job.type == QLatin1String("receipt"))
                order = PrintRunEvents::orderOf(job).value_or(QString());
        }
        types.sort();
        EXPECT_EQ(types, (QStringList{"kitchen_ticket", "receipt"}));
        ASSERT_FALSE(order.isEmpty());
        ASSERT_TRUE(waitUntil([&] { return !start.told().isEmpty(); }, 60000));
        EXPECT_EQ(start.told(),
                  QStringList{QStringLiteral("Order \u2066") + order +
                              QStringLiteral("\u2069 was paid before the terminal stopped: the "
                                             "sale is saved. Its receipt was sent to the printer "
                                             "after the restart.")});
        EXPECT_TRUE(start.pastStartUp()) << "told once the start-up screen has handed over";
        EXPECT_TRUE(waitUntil([&] {
            return tpos::waitFor(start.store()->getAllEntries(OwedSaleSteps::collection)).empty();
        })) << "told once";
    }
    ASSERT_TRUE(boxesAreFree(crash.root));

    StartedTerminal again(crash.root);
    ASSERT_EQ(again.started, 0);
    ASSERT_TRUE(waitUntil([&] { return again.pastStartUp(); }, 60000));
    // Whatever waits prints in this run (or in the worker's before it).
    tpos::waitFor(again.printRun()->printPendingJobs());
    settleUi();
    const std::vector<LocalPrintJob> jobs = again.jobsOf(invoice);
    EXPECT_EQ(jobs.size(), 2u) << "nothing queued again";
    EXPECT_EQ(front.jobs().size(), 2) << "printed once";
    EXPECT_EQ(kitchen.jobs().size(), 2) << "printed once";
    EXPECT_TRUE(again.told().isEmpty()) << "said once";
}

// The terminal is killed right after the pay key, while it prints the sale's receipt: the receipt
// reached the printer, but the job is left printing. The next start fails it as uncertain and tells
// it once, with its order, whatever time has passed since the stop (the claim's two minutes
// included); "Print stuck" names it, and it prints again only when the cashier confirms.
TEST(ReceiptCutOffFaults, AReceiptCutOffByAKillAtThePayKeyIsToldOnceAtTheNextStartWhateverItsAge) {
    test::FakeThermalPrinter front;
    QTemporaryDir dir;
    DriverOptions crash;
    ASSERT_NO_FATAL_FAILURE(killWhileTheReceiptPrints(dir, front, &crash));

    LocalPrintJob cutOff;
    {
        FileSecureStore secure(crash.root + QStringLiteral("/ApplicationSupport"));
        auto left = std::make_shared<BoxOfflineStore>(
            tpos::waitFor(OfflineDatabase::open(secure, crash.root + QStringLiteral("/Documents"))));
        const std::vector<LocalPrintJob> printing = tpos::waitFor(
            PrintJobStore(left, std::make_shared<SystemClock>()).withStatus(LocalPrintJobStatus::printing));
        ASSERT_EQ(printing.size(), 1u);
        cutOff = printing[0];
    }
    EXPECT_EQ(cutOff.type, QStringLiteral("receipt"));
    ASSERT_TRUE(cutOff.claimedAt);
    const std::optional<QString> order = PrintRunEvents::orderOf(cutOff);
    ASSERT_TRUE(order) << "the receipt names its order";
    const QString told =
        QStringLiteral("Printing was cut off when the terminal stopped: Customer receipt \u2066") + *order +
        QStringLiteral("\u2069. It may not have printed. Ask a manager to check the print queue.");

    // A start soon after the stop, and one after the claim's two minutes (the queue fails a job left
    // printing that long by itself).
    for (const int secondsLater : {10, 135}) {
        const std::string when = std::to_string(secondsLater) + " s after the claim";
        const QString home = dir.filePath(QStringLiteral("start-%1").arg(secondsLater));
        StreamDriver::copyHome(crash.root, home);
        ASSERT_TRUE(boxesAreFree(home));
        auto clock = std::make_shared<ManualClock>(cutOff.claimedAt->addSeconds(secondsLater));
        StartedTerminal start(home, clock);
        ASSERT_EQ(start.started, 0) << when;
        ASSERT_TRUE(waitUntil([&] { return !start.told().isEmpty(); }, 60000)) << when;
        EXPECT_EQ(start.told(), QStringList{told}) << when;
        const std::optional<LocalPrintJob> failed =
            tpos::waitFor(PrintJobStore(start.store(), clock).find(cutOff.id));
        ASSERT_TRUE(failed) << when;
        EXPECT_EQ(failed->status, LocalPrintJobStatus::failed) << when;
        EXPECT_TRUE(failed->uncertainResult) << when;
        EXPECT_EQ(failed->lastError, PrintRun::staleError) << when;
        AppToast::dismissCurrent();

        // The queue's further runs neither print it unasked nor tell it again.
        std::shared_ptr<PrintRun> run = start.printRun();
        clock->advanceSeconds(PrintRun::defaultStaleAfter.count());
        EXPECT_EQ(tpos::waitFor(run->recoverStalePrintingJobs()), 0) << when;
        EXPECT_EQ(tpos::waitFor(run->printPendingJobs()), 0) << when;
        settleUi();
        EXPECT_TRUE(start.told().isEmpty()) << when << ": told once";
        EXPECT_EQ(front.jobs().size(), 2) << when << ": nothing printed again unasked";

        if (secondsLater != 135) continue;
        const PrintRun::StuckJobs stuck = tpos::waitFor(run->requeueStuckJobs());
        ASSERT_EQ(stuck.uncertain.size(), 1u) << "\"Print stuck\" names it";
        EXPECT_EQ(stuck.uncertain[0].id, cutOff.id);
        EXPECT_EQ(tpos::waitFor(run->requeueConfirmed({cutOff.id})), 1);
        EXPECT_EQ(tpos::waitFor(run->printPendingJobs()), 1);
        ASSERT_TRUE(front.waitForJobs(3)) << "printed again once confirmed";
    }
}

// The terminal is killed while it prints a sale's receipt; the next start fails the cut-off receipt
// and stops again before the start-up screen has handed over, before anyone saw it. The start after
// that tells it all the same, once: what a stop cut off is kept until it was shown.
TEST(ReceiptCutOffFaults, ACutOffReceiptIsToldAfterASecondStopBeforeTheStartUpScreenHandedOver) {
    test::FakeThermalPrinter front;
    QTemporaryDir dir;
    DriverOptions crash;
    ASSERT_NO_FATAL_FAILURE(killWhileTheReceiptPrints(dir, front, &crash));
    ASSERT_TRUE(boxesAreFree(crash.root));

    // The next start's print queue fails the cut-off receipt, and the terminal stops again before
    // anything was shown (the queue's worker does this first, before the start-up screen hands over).
    QString cutOffId;
    {
        FileSecureStore secure(crash.root + QStringLiteral("/ApplicationSupport"));
        auto boxes = std::make_shared<BoxOfflineStore>(
            tpos::waitFor(OfflineDatabase::open(secure, crash.root + QStringLiteral("/Documents"))));
        auto run = std::make_shared<PrintRun>(boxes, std::make_shared<UnavailableRawPrinterChannel>());
        ASSERT_EQ(tpos::waitFor(run->recoverJobsLeftByAStop()), 1);
        const std::vector<LocalPrintJob> failed = tpos::waitFor(
            PrintJobStore(boxes, std::make_shared<SystemClock>()).withStatus(LocalPrintJobStatus::failed));
        ASSERT_EQ(failed.size(), 1u);
        cutOffId = failed[0].id;
    }
    ASSERT_TRUE(boxesAreFree(crash.root));

    StartedTerminal second(crash.root);
    ASSERT_EQ(second.started, 0);
    ASSERT_TRUE(waitUntil([&] { return !second.told().isEmpty(); }, 60000))
        << "the cut-off receipt is never told";
    ASSERT_EQ(second.told().size(), 1);
    EXPECT_TRUE(second.told()[0].startsWith(QStringLiteral("Printing was cut off when the terminal stopped")))
        << second.told()[0].toStdString();
    EXPECT_TRUE(waitUntil([&] { return tpos::waitFor(PrintCutOffNotices(second.store()).untold()).empty(); }))
        << "told: it goes";
    EXPECT_EQ(
        tpos::waitFor(PrintJobStore(second.store(), std::make_shared<SystemClock>()).find(cutOffId))->status,
        LocalPrintJobStatus::failed)
        << "failed, and held for a manager";
}

} // namespace tpos::faults
