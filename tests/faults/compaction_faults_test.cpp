#include "faults/compaction_driver.h"
#include "faults/power_cut_file_system.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace tpos::faults {
namespace {

struct CompactionDriverRun {
    bool written = false; // the driver's writes made during the copy were flushed
    bool landed = false;  // the compaction had landed when the power went
    bool killed = false;
    QString errors;
};

// Starts a compaction driver; with `killWhenWritten`, kills it with SIGKILL as soon as it reports its
// writes made during the copy.
CompactionDriverRun runCompactionDriverProcess(const QStringList& arguments, bool killWhenWritten) {
    QProcess process;
    process.start(QCoreApplication::applicationFilePath(),
                  QStringList{QStringLiteral("--compaction-driver")} + arguments);
    QByteArray output;
    CompactionDriverRun run;
    while (process.state() != QProcess::NotRunning) {
        process.waitForReadyRead(1000);
        output += process.readAllStandardOutput();
        if (killWhenWritten && output.contains("written\n")) {
            process.kill();
            break;
        }
    }
    process.waitForFinished(600'000);
    output += process.readAllStandardOutput();
    run.written = output.contains("written\n");
    run.landed = output.contains("landed\n");
    run.killed = process.exitStatus() == QProcess::CrashExit;
    run.errors = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// A process killed while a worker copies its box for a compaction: the next open finds every
// record, with the writes made during the copy, and no compaction file.
TEST(CompactionFaults, AKillDuringTheWorkersCopyKeepsEveryWrite) {
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("Documents"));
    const CompactionDriverRun run = runCompactionDriverProcess({folder, QStringLiteral("hold")}, true);
    ASSERT_TRUE(run.written) << run.errors.toStdString();
    ASSERT_TRUE(run.killed);
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/entities.boxc")))
        << "killed before the copy was through";
    const QStringList broken = compactionDriverViolations(folder);
    EXPECT_TRUE(broken.isEmpty()) << broken.join('\n').toStdString();
}

// The power cut before each flush of the compaction's end (the worker's copy, the last frames, the
// rename), and once after it landed: rebuilt from what was durable, the box holds every write.
TEST(CompactionFaults, APowerCutAtEachStepOfTheCompactionKeepsEveryWrite) {
    bool landed = false;
    for (int cut = 1; cut <= 10 && !landed; ++cut) {
        const std::string where = "power cut before sync " + std::to_string(cut);
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("Documents"));
        const CompactionDriverRun run =
            runCompactionDriverProcess({folder, QStringLiteral("power-cut"), QString::number(cut)}, false);
        ASSERT_TRUE(run.written) << where << ": " << run.errors.toStdString();
        ASSERT_TRUE(run.killed) << where << ": " << run.errors.toStdString();
        landed = run.landed;
        PowerCutFileSystem::rebuild(folder, dir.filePath(QStringLiteral("durable")));
        const QStringList broken = compactionDriverViolations(folder);
        EXPECT_TRUE(broken.isEmpty()) << (landed ? "power cut after the compaction landed" : where) << ":\n"
                                      << broken.join('\n').toStdString();
    }
    EXPECT_TRUE(landed) << "the compaction never landed";
}

} // namespace
} // namespace tpos::faults
