#include "core/offline/box_offline_store.h"
#include "core/offline/offline_database.h"
#include "core/storage/file_secure_store.h"
#include "core/utils/wait_for.h"
#include "faults/sale_stream.h"
#include "faults/stream_driver.h"
#include "shared/services/printing/runs/print_job_store.h"
#include "shared/services/printing/runs/print_run.h"
#include "shared/services/printing/transport/raw_printer_channel.h"
#include "support/fake_thermal_printer.h"

#include <QCoreApplication>
#include <QFile>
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

} // namespace

// The terminal is killed right after the pay key, while it prints the sale's receipt: the receipt
// reached the printer, but the job is left printing. The next start says nothing while the job may
// still be under way, fails it as uncertain once its time is up and tells it once, with its order;
// "Print stuck" names it at once, and it prints again only when the cashier confirms.
TEST(ReceiptCutOffFaults, AReceiptCutOffByAKillAtThePayKeyIsToldOnceAndPrintsAgainOnlyWhenConfirmed) {
    test::FakeThermalPrinter front;
    const int checkoutStep = checkoutStepOfTheDay();
    ASSERT_GE(checkoutStep, 0);
    QTemporaryDir dir;
    DriverOptions day;
    day.root = dir.filePath(QStringLiteral("day"));
    day.untilStep = checkoutStep + 1;
    day.snapshotDir = dir.filePath(QStringLiteral("snapshots"));
    day.tracePath = dir.filePath(QStringLiteral("trace.tsv"));
    day.receiptPrinter = QStringLiteral("tcp://127.0.0.1:%1").arg(front.port());
    const PaperDriverEnd calibration = runPaperDriver(day);
    ASSERT_EQ(calibration.exitCode, driverDone) << calibration.errors.toStdString();
    ASSERT_TRUE(front.waitForJobs(1)) << "the sale's receipt, printed after the pay key";

    // The receipt job's writes in the sale's step: stored, claimed, printed.
    std::vector<int> receiptWrites;
    QFile trace(day.tracePath);
    ASSERT_TRUE(trace.open(QIODevice::ReadOnly));
    for (const QByteArray& line : trace.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() < 3 || fields[0].toInt() != checkoutStep) continue;
        if (fields[2].startsWith("put print_jobs/receipt:")) receiptWrites.push_back(fields[1].toInt());
    }
    ASSERT_EQ(receiptWrites.size(), 3u);

    // Killed after the claim, before the printed receipt is recorded.
    DriverOptions crash;
    crash.root = dir.filePath(QStringLiteral("home"));
    StreamDriver::copyHome(dir.filePath(QStringLiteral("snapshots/step-%1").arg(checkoutStep)), crash.root);
    crash.killStep = checkoutStep;
    crash.killEvent = receiptWrites[2];
    crash.receiptPrinter = day.receiptPrinter;
    const PaperDriverEnd crashed = runPaperDriver(crash);
    ASSERT_TRUE(crashed.killed) << crashed.errors.toStdString();
    ASSERT_TRUE(front.waitForJobs(2)) << "the receipt was on paper before the kill";

    // The next start opens the boxes the killed terminal left.
    FileSecureStore secure(crash.root + QStringLiteral("/ApplicationSupport"));
    auto database = tpos::waitFor(OfflineDatabase::open(secure, crash.root + QStringLiteral("/Documents")));
    auto store = std::make_shared<BoxOfflineStore>(database);
    auto clock = std::make_shared<ManualClock>(SystemClock().now());
    const std::vector<LocalPrintJob> left =
        tpos::waitFor(PrintJobStore(store, clock).withStatus(LocalPrintJobStatus::printing));
    ASSERT_EQ(left.size(), 1u);
    const LocalPrintJob cutOff = left[0];
    EXPECT_EQ(cutOff.type, QStringLiteral("receipt"));
    ASSERT_TRUE(cutOff.claimedAt);
    ASSERT_TRUE(PrintRunEvents::orderOf(cutOff)) << "the receipt names its order";

    auto run = std::make_shared<PrintRun>(store, std::make_shared<UnavailableRawPrinterChannel>(), clock);
    std::vector<QList<LocalPrintJob>> told;
    QObject::connect(run->events(), &PrintRunEvents::leftUnknown,
                     [&](const QList<LocalPrintJob>& jobs) { told.push_back(jobs); });
    clock->set(cutOff.claimedAt->addSeconds(PrintRun::defaultStaleAfter.count() - 1));
    EXPECT_EQ(tpos::waitFor(run->recoverStalePrintingJobs()), 0) << "it may still be under way";
    EXPECT_TRUE(told.empty());
    clock->set(cutOff.claimedAt->addSeconds(PrintRun::defaultStaleAfter.count()));
    EXPECT_EQ(tpos::waitFor(run->printPendingJobs()), 0) << "nothing prints it again unasked";
    EXPECT_EQ(tpos::waitFor(run->recoverStalePrintingJobs()), 0);
    ASSERT_EQ(told.size(), 1u) << "told once";
    ASSERT_EQ(told[0].size(), 1);
    EXPECT_EQ(told[0][0].id, cutOff.id);
    EXPECT_TRUE(told[0][0].uncertainResult);

    const PrintRun::StuckJobs stuck = tpos::waitFor(run->requeueStuckJobs());
    ASSERT_EQ(stuck.uncertain.size(), 1u) << "\"Print stuck\" names it";
    EXPECT_EQ(stuck.uncertain[0].id, cutOff.id);
    EXPECT_EQ(tpos::waitFor(run->requeueConfirmed({cutOff.id})), 1);
    EXPECT_EQ(tpos::waitFor(run->printPendingJobs()), 1);
    ASSERT_TRUE(front.waitForJobs(3)) << "printed again once confirmed";
}

} // namespace tpos::faults
