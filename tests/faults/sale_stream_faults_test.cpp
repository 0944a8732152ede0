#include "core/offline/box_offline_store.h"
#include "core/offline/offline_database.h"
#include "core/storage/file_secure_store.h"
#include "core/utils/wait_for.h"
#include "faults/driver_journal.h"
#include "faults/ledger_terminal.h"
#include "faults/power_cut_file_system.h"
#include "faults/sale_stream.h"
#include "faults/stream_driver.h"
#include "faults/stream_invariants.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <iostream>
#include <map>
#include <random>

namespace tpos::faults {
namespace {

struct DriverRun {
    bool killed = false;
    int exitCode = 0;
    QString errors;
};

// Runs a driver to its end, or kills it with SIGKILL after `killAfterMs` when that is given. A driver
// that has not ended after ten minutes hangs: far more than a day's run needs on a loaded machine.
DriverRun runDriver(const DriverOptions& options, int killAfterMs = 0) {
    QProcess process;
    process.setProgram(QCoreApplication::applicationFilePath());
    process.setArguments(QStringList{QStringLiteral("--driver")} + options.toArguments());
    process.start();
    DriverRun run;
    if (!process.waitForFinished(killAfterMs > 0 ? killAfterMs : 600'000)) {
        process.kill();
        process.waitForFinished();
        run.killed = killAfterMs > 0;
        run.exitCode = -1;
        if (!run.killed) run.errors = QStringLiteral("driver timed out");
        return run;
    }
    run.killed = process.exitStatus() == QProcess::CrashExit;
    run.exitCode = process.exitCode();
    run.errors = QString::fromUtf8(process.readAllStandardError());
    // Sanitizer builds: a report from a driver fails the run even when the driver went on.
    if (run.errors.contains(QStringLiteral("runtime error:")) ||
        run.errors.contains(QStringLiteral("Sanitizer"))) {
        run.killed = false;
        run.exitCode = driverFailed;
    }
    return run;
}

// Opens the boxes a driver left (as the next start of the program would) and checks them.
QStringList violations(const QString& root, bool settled) {
    FileSecureStore secure(root + QStringLiteral("/ApplicationSupport"));
    auto database = tpos::waitFor(OfflineDatabase::open(secure, root + QStringLiteral("/Documents")));
    BoxOfflineStore store(database);
    return StreamInvariants(store, DriverJournal(StreamDriver::journalPath(root)).records())
        .withTerminalCharges(LedgerTerminal::charges(root))
        .violations(settled);
}

int nextStep(const QString& root) {
    int next = 0;
    for (const Json& record : DriverJournal(StreamDriver::journalPath(root)).records()) {
        if (record.contains("step")) next = std::max(next, record["step"].get<int>() + 1);
    }
    return next;
}

const int streamLength = static_cast<int>(saleStream().size());

// One uninterrupted day, played once for the suite: the folder as each step starts and the number
// of durable events each step makes.
class SaleStreamFaults : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        calibration = new QTemporaryDir();
        DriverOptions options;
        options.root = calibration->filePath(QStringLiteral("day"));
        options.snapshotDir = calibration->filePath(QStringLiteral("snapshots"));
        options.tracePath = calibration->filePath(QStringLiteral("trace.tsv"));
        QElapsedTimer clock;
        clock.start();
        calibrationRun = runDriver(options);
        dayMs = static_cast<int>(clock.elapsed());
        QFile trace(options.tracePath);
        if (trace.open(QIODevice::ReadOnly)) {
            for (const QByteArray& line : trace.readAll().split('\n')) {
                const QList<QByteArray> fields = line.split('\t');
                if (fields.size() < 3) continue;
                int& count = eventsOfStep[fields[0].toInt()];
                count = std::max(count, fields[1].toInt());
                eventNames[fields[0].toInt()].push_back(QString::fromUtf8(fields[2]));
            }
        }
    }
    static void TearDownTestSuite() {
        delete calibration;
        calibration = nullptr;
    }

    static QString snapshotOf(int step) {
        return calibration->filePath(QStringLiteral("snapshots/step-%1").arg(step));
    }

    // Restarts the program after a crash: the start-up recovery runs, nothing else.
    static void recoverAndCheck(const QString& root, const std::string& where) {
        DriverOptions recover;
        recover.root = root;
        recover.untilStep = nextStep(root);
        const DriverRun run = runDriver(recover);
        ASSERT_FALSE(run.killed) << where;
        ASSERT_EQ(run.exitCode, driverDone) << where << "\n" << run.errors.toStdString();
        const QStringList broken = violations(root, false);
        EXPECT_TRUE(broken.isEmpty()) << where << " after the restart:\n" << broken.join('\n').toStdString();
    }

    // After the restart: the driver pays what the crash interrupted, goes on with the next step,
    // and everything is checked, the settled promises included.
    static void goOnAndCheck(const QString& root, int interruptedStep, const std::string& where) {
        DriverOptions goOn;
        goOn.root = root;
        goOn.untilStep = std::min(interruptedStep + 2, streamLength);
        const DriverRun resumed = runDriver(goOn);
        ASSERT_FALSE(resumed.killed) << where;
        ASSERT_EQ(resumed.exitCode, driverDone) << where << "\n" << resumed.errors.toStdString();
        const QStringList broken = violations(root, true);
        EXPECT_TRUE(broken.isEmpty()) << where << ", once finished:\n" << broken.join('\n').toStdString();
    }

    static inline QTemporaryDir* calibration = nullptr;
    static inline DriverRun calibrationRun;
    static inline std::map<int, int> eventsOfStep;
    static inline std::map<int, QStringList> eventNames; // what each event of a step wrote, in order
    static inline int dayMs = 0; // how long the uninterrupted day took on this machine
};

TEST_F(SaleStreamFaults, AnUninterruptedDayKeepsEveryPromise) {
    ASSERT_FALSE(calibrationRun.killed);
    ASSERT_EQ(calibrationRun.exitCode, driverDone) << calibrationRun.errors.toStdString();
    const QString root = calibration->filePath(QStringLiteral("day"));
    const QStringList broken = violations(root, true);
    EXPECT_TRUE(broken.isEmpty()) << broken.join('\n').toStdString();

    // Worked out by hand, so a checker that goes wrong with the code cannot hide it.
    FileSecureStore secure(root + QStringLiteral("/ApplicationSupport"));
    auto database = tpos::waitFor(OfflineDatabase::open(secure, root + QStringLiteral("/Documents")));
    BoxOfflineStore store(database);
    const std::vector<std::pair<QString, std::int64_t>> finalStock{
        {"101", 40 - 2 - 1 - 3 - 1 + 2 + 1 - 2 + 5}, // sales 0, 1, 5, 9; void of 0; restocking refund of 1;
                                                     // waste of 2, 5 found
        {"102:7", 20 - 1 - 1 + 1},                   // sales 1 and 9; restocking refund of 1
        {"102:8", 15 - 2 + 2},                       // sale 4 and its restocking refund
    };
    for (const auto& [key, quantity] : finalStock) {
        const auto balance = tpos::waitFor(store.get(QStringLiteral("local_stock_balances"), key));
        ASSERT_TRUE(balance.has_value()) << key.toStdString();
        EXPECT_EQ((*balance)["quantity"].get<std::int64_t>(), quantity) << key.toStdString();
    }
    EXPECT_EQ(tpos::waitFor(store.getAllEntries(QStringLiteral("invoices"))).size(), 7u);
    // The two equal card lines of the last sale are two charges.
    const std::vector<Json> charged = LedgerTerminal::charges(root);
    ASSERT_EQ(charged.size(), 2u);
    EXPECT_EQ(charged[0]["amount_fils"], 1250);
    EXPECT_EQ(charged[1]["amount_fils"], 1250);
    EXPECT_TRUE(tpos::waitFor(store.getAllEntries(QStringLiteral("held_carts"))).empty());
    EXPECT_EQ(tpos::waitFor(store.getAllEntries(QStringLiteral("inventory_adjustments"))).size(), 2u);
}

struct KillCase {
    int step;
    const char* what;
};

void PrintTo(const KillCase& c, std::ostream* out) {
    *out << c.what;
}

class KillAtEveryWrite : public SaleStreamFaults, public ::testing::WithParamInterface<KillCase> {};

// Kills the driver before each durable event of one step in turn (the report to the journal
// included), restarts it, checks, then lets it pay the restored cart and go on.
TEST_P(KillAtEveryWrite, EachOperationTakesEffectOnce) {
    const KillCase c = GetParam();
    ASSERT_EQ(calibrationRun.exitCode, driverDone) << calibrationRun.errors.toStdString();
    const int events = eventsOfStep[c.step];
    ASSERT_GT(events, 1) << c.what;
    for (int event = 1; event <= events; ++event) {
        const std::string where = std::string(c.what) + ", killed before event " + std::to_string(event);
        QTemporaryDir dir;
        const QString root = dir.filePath(QStringLiteral("home"));
        StreamDriver::copyHome(snapshotOf(c.step), root);

        DriverOptions crash;
        crash.root = root;
        crash.killStep = c.step;
        crash.killEvent = event;
        const DriverRun crashed = runDriver(crash);
        ASSERT_TRUE(crashed.killed) << where << ": " << crashed.errors.toStdString();
        recoverAndCheck(root, where);
        if (HasFailure()) return;

        goOnAndCheck(root, c.step, where);
        if (HasFailure()) return;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Steps, KillAtEveryWrite,
    ::testing::Values(KillCase{1, "retail sale with tracked stock and split tenders"},
                      KillCase{2, "restaurant order held, resumed and paid"}, KillCase{3, "retail cart held"},
                      KillCase{5, "held retail cart resumed and paid"}, KillCase{6, "void of a retail sale"},
                      KillCase{7, "partial refund with restock"},
                      KillCase{8, "refund of the rest, without restock"},
                      KillCase{11, "void of a restaurant order"}, KillCase{12, "payment-method change"},
                      KillCase{13, "card sale through the checkout, between charges and commit"},
                      KillCase{14, "inventory adjustment"}),
    [](const auto& info) { return "step" + std::to_string(info.param.step); });

// Kills at seeded random events of whole runs, restarts included, until the day is done.
TEST_F(SaleStreamFaults, SeededRandomKillsAcrossTheDay) {
    for (const unsigned seed : {7u, 1234u, 99991u}) {
        std::mt19937 random(seed);
        std::uniform_int_distribution<int> when(1, 60);
        QTemporaryDir dir;
        const QString root = dir.filePath(QStringLiteral("home"));
        int kills = 0;
        for (int attempt = 0; attempt < 30; ++attempt) {
            DriverOptions options;
            options.root = root;
            options.killAny = when(random);
            const DriverRun run = runDriver(options);
            const std::string where = "seed " + std::to_string(seed) + ", kill " + std::to_string(kills + 1) +
                                      " at event " + std::to_string(options.killAny);
            if (!run.killed) {
                ASSERT_EQ(run.exitCode, driverDone) << where << "\n" << run.errors.toStdString();
                break;
            }
            ++kills;
            // Every other crash is followed straight by the next run, so its kill may land in the
            // start-up recovery of the crash before.
            if (kills % 2 == 0) recoverAndCheck(root, where);
            if (HasFailure()) return;
        }
        ASSERT_EQ(nextStep(root), streamLength) << "seed " << seed << " never finished the day";
        const QStringList broken = violations(root, true);
        EXPECT_TRUE(broken.isEmpty()) << "seed " << seed << ":\n" << broken.join('\n').toStdString();
        EXPECT_GT(kills, 2) << "seed " << seed << " hardly crashed";
    }
}

// Kills from outside at seeded random moments, wherever the driver happens to be: inside a write,
// a box compaction or the start-up recovery itself.
TEST_F(SaleStreamFaults, TimedKillsAtRandomMoments) {
    ASSERT_EQ(calibrationRun.exitCode, driverDone) << calibrationRun.errors.toStdString();
    // Most kills land within a few steps of where the last run started.
    std::mt19937 random(2026);
    std::uniform_int_distribution<int> after(10, std::max(20, dayMs / 3));
    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("home"));
    for (int kill = 1; kill <= 12 && nextStep(root) < streamLength; ++kill) {
        DriverOptions options;
        options.root = root;
        const int ms = after(random);
        const DriverRun run = runDriver(options, ms);
        const std::string where = "kill " + std::to_string(kill) + " after " + std::to_string(ms) + " ms";
        if (!run.killed) {
            ASSERT_EQ(run.exitCode, driverDone) << where << "\n" << run.errors.toStdString();
            continue;
        }
        recoverAndCheck(root, where);
        if (HasFailure()) return;
    }
    DriverOptions finish;
    finish.root = root;
    const DriverRun run = runDriver(finish);
    ASSERT_EQ(run.exitCode, driverDone) << run.errors.toStdString();
    ASSERT_EQ(nextStep(root), streamLength);
    const QStringList broken = violations(root, true);
    EXPECT_TRUE(broken.isEmpty()) << broken.join('\n').toStdString();
}

// Cuts the power before every flush of a box file or of its folder, step by step, and once more
// at the end of each step: the boxes are rebuilt from the bytes those flushes made durable, and
// nothing else, before the next start. Whatever the driver was told had succeeded before the cut
// must be there after it, once.
TEST_F(SaleStreamFaults, PowerCutBeforeEveryFlush) {
    ASSERT_EQ(calibrationRun.exitCode, driverDone) << calibrationRun.errors.toStdString();
    int cutPoints = 0;
    for (int step = 0; step < streamLength; ++step) {
        for (int sync = 1;; ++sync) {
            const std::string where =
                "step " + std::to_string(step) + ", power cut before sync " + std::to_string(sync);
            QTemporaryDir dir;
            const QString root = dir.filePath(QStringLiteral("home"));
            StreamDriver::copyHome(snapshotOf(step), root);
            DriverOptions cut;
            cut.root = root;
            cut.untilStep = step + 1;
            cut.powerCut = true;
            cut.cutStep = step;
            cut.cutSync = sync;
            const DriverRun run = runDriver(cut);
            if (!run.killed) {
                ASSERT_EQ(run.exitCode, driverDone) << where << "\n" << run.errors.toStdString();
            }
            // A step that ran to its end is cut there, before anything else is flushed.
            const std::string point =
                run.killed ? where : "step " + std::to_string(step) + ", power cut at its end";
            ++cutPoints;
            PowerCutFileSystem::rebuild(root + QStringLiteral("/Documents"),
                                        root + QStringLiteral("/durable"));
            recoverAndCheck(root, point);
            if (HasFailure()) return;
            goOnAndCheck(root, step, point);
            if (HasFailure()) return;
            if (!run.killed) break;
        }
    }
    std::cout << "[ power cut ] " << cutPoints << " cut points, each rebuilt from its durable bytes"
              << std::endl;
    RecordProperty("cut_points", cutPoints);
    EXPECT_GT(cutPoints, streamLength);
}

struct RecoveryKillCase {
    int step;
    const char* crashBefore; // the first event of the step that starts so
    const char* what;
};

void PrintTo(const RecoveryKillCase& c, std::ostream* out) {
    *out << c.what;
}

class KillAtEveryWriteOfTheRecovery : public SaleStreamFaults,
                                      public ::testing::WithParamInterface<RecoveryKillCase> {};

// A crash in the middle of an operation, then a second crash before each write of the restart that
// finishes it: the restart after that must still finish it once.
TEST_P(KillAtEveryWriteOfTheRecovery, TheNextRestartStillFinishesOnce) {
    const RecoveryKillCase c = GetParam();
    ASSERT_EQ(calibrationRun.exitCode, driverDone) << calibrationRun.errors.toStdString();
    int crashEvent = 0;
    const QStringList& names = eventNames[c.step];
    for (int i = 0; i < names.size() && crashEvent == 0; ++i) {
        if (names.at(i).startsWith(QString::fromUtf8(c.crashBefore))) crashEvent = i + 1;
    }
    ASSERT_GT(crashEvent, 0) << c.what << ": no such write in the step";

    QTemporaryDir dir;
    const QString crashed = dir.filePath(QStringLiteral("crashed"));
    StreamDriver::copyHome(snapshotOf(c.step), crashed);
    DriverOptions crash;
    crash.root = crashed;
    crash.killStep = c.step;
    crash.killEvent = crashEvent;
    ASSERT_TRUE(runDriver(crash).killed) << c.what;

    // How many writes the restart makes, counted on a copy.
    const QString counted = dir.filePath(QStringLiteral("counted"));
    StreamDriver::copyHome(crashed, counted);
    DriverOptions count;
    count.root = counted;
    count.untilStep = nextStep(counted);
    count.tracePath = dir.filePath(QStringLiteral("restart.tsv"));
    ASSERT_EQ(runDriver(count).exitCode, driverDone) << c.what;
    QFile trace(count.tracePath);
    ASSERT_TRUE(trace.open(QIODevice::ReadOnly));
    const int restartEvents = static_cast<int>(trace.readAll().count('\n'));
    ASSERT_GT(restartEvents, 0) << c.what << ": the restart had nothing to finish";

    for (int event = 1; event <= restartEvents; ++event) {
        const std::string where =
            std::string(c.what) + ", restart killed before event " + std::to_string(event);
        const QString root = dir.filePath(QStringLiteral("restart-%1").arg(event));
        StreamDriver::copyHome(crashed, root);
        DriverOptions again;
        again.root = root;
        again.untilStep = nextStep(root);
        again.killAny = event;
        ASSERT_TRUE(runDriver(again).killed) << where;
        recoverAndCheck(root, where);
        if (HasFailure()) return;

        goOnAndCheck(root, c.step, where);
        if (HasFailure()) return;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Crashes, KillAtEveryWriteOfTheRecovery,
    ::testing::Values(RecoveryKillCase{1, "put local_stock_balances/",
                                       "sale stopped between its stock movements"},
                      RecoveryKillCase{5, "remove held_carts/", "resume stopped between cart and held order"},
                      RecoveryKillCase{7, "put local_stock_balances/", "refund stopped while restocking"}),
    [](const auto& info) { return "step" + std::to_string(info.param.step); });

} // namespace
} // namespace tpos::faults
