#include "box_test_support.h"
#include "support/async_test.h"

#include "core/offline/box/box_file_system.h"
#include "core/utils/background_task.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QThread>
#include <QThreadPool>

#include <cerrno>
#include <condition_variable>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <random>

#include <csignal>
#include <sys/resource.h>

using namespace tpos;
using namespace tpos::testing;

class BoxCompaction : public BoxFolder {};

TEST_F(BoxCompaction, FourFramesThenCompactionKeepsOnlyTheLastFrameOfK) {
    auto box = open("log", std::make_shared<BoxCipher>(fixedKey()));
    box->put(BoxKey::ofText("K"), "first");
    box->put(BoxKey::ofText("K"), "second");
    box->put(BoxKey::ofText("J"), "j");
    const std::uint64_t beforeDelete = box->fileEnd();
    box->remove(BoxKey::ofText("J"));
    box->remove(BoxKey::ofText("never-written")); // writes nothing
    const QByteArray all = fileBytes(path("log.box"));
    EXPECT_EQ(box->staleFrames(), 2u)
        << "K's first frame and J's frame; the deletion frame itself is not counted";
    EXPECT_EQ(all.size() - static_cast<qsizetype>(beforeDelete), 4 + 1 + 1 + 1 + 4)
        << "a deletion has no value";

    // K's last frame is the second frame of the file.
    const qsizetype firstLength = static_cast<unsigned char>(all[0]);
    const qsizetype secondLength = static_cast<unsigned char>(all[firstLength]);
    box->compact();
    EXPECT_EQ(fileBytes(path("log.box")), all.mid(firstLength, secondLength)) << "copied byte for byte";
    EXPECT_EQ(box->staleFrames(), 0u);
    EXPECT_FALSE(QFile::exists(path("log.boxc")));

    box->put(BoxKey::ofText("L"), 1);
    box->close();
    auto reopened = open("log", std::make_shared<BoxCipher>(fixedKey()));
    EXPECT_EQ(reopened->get(BoxKey::ofText("K")), Json("second"));
    EXPECT_EQ(reopened->get(BoxKey::ofText("L")), Json(1));
    EXPECT_EQ(reopened->size(), 2u);
}

TEST(BoxCompactionThreshold, MoreThan60StaleAndOver15Percent) {
    struct Case {
        std::size_t stale, live;
        bool compacts;
        const char* why;
    };
    for (const Case& c :
         {Case{61, 400, true, "61 / 400 = 0.1525"}, Case{61, 407, false, "61 / 407 is about 0.1499"},
          Case{60, 1, false, "60 stale never compacts"}, Case{61, 0, true, "nothing live left"},
          Case{100, 1000, false, "10 percent"}})
        EXPECT_EQ(Box::shouldCompact(c.stale, c.live), c.compacts) << c.why;
}

TEST_F(BoxCompaction, AWriteCompactsWhenTheThresholdIsPassed) {
    auto box = open("auto");
    std::vector<std::pair<BoxKey, Json>> live;
    for (std::uint32_t i = 0; i < 400; ++i)
        live.emplace_back(BoxKey::ofNumber(i), "v");
    box->putAll(live);
    for (std::uint32_t i = 0; i < 60; ++i)
        box->put(BoxKey::ofNumber(i), "w");
    EXPECT_EQ(box->staleFrames(), 60u);
    box->put(BoxKey::ofNumber(60), "w"); // 61 stale over 400 live
    EXPECT_EQ(box->staleFrames(), 0u) << "compacted";
    EXPECT_EQ(box->size(), 400u);
}

TEST(BoxCompactionThreshold, StaleBytesOver4MiBAndOverHalfOfTheLiveOnes) {
    constexpr std::uint64_t MiB = 1 << 20;
    struct Case {
        std::uint64_t staleBytes, liveBytes;
        bool compacts;
        const char* why;
    };
    for (const Case& c :
         {Case{5 * MiB, 9 * MiB, true, "5 of 9 MiB live"}, Case{5 * MiB, 10 * MiB, false, "exactly half"},
          Case{4 * MiB, 0, false, "4 MiB never compacts"}, Case{4 * MiB + 1, 0, true, "nothing live left"},
          Case{70 * MiB, 900 * MiB, false, "one replaced context beside a year of sales"}})
        EXPECT_EQ(Box::shouldCompactBytes(c.staleBytes, c.liveBytes), c.compacts) << c.why;
}

// A value of megabytes replaced again and again (the register context at every start) leaves few
// stale frames but most of the file stale: without the byte rule the file grew by the value's size
// at every write, and every open read all of it.
TEST_F(BoxCompaction, ALargeValueReplacedAgainAndAgainDoesNotGrowTheFile) {
    const std::string large(1 << 20, 'c');
    auto box = open("context", std::make_shared<BoxCipher>(fixedKey()));
    std::vector<std::pair<BoxKey, Json>> sales;
    for (std::uint32_t i = 0; i < 500; ++i)
        sales.emplace_back(BoxKey::ofText("invoices::" + std::to_string(i)), std::string(200, 's'));
    box->putAll(sales);
    for (int round = 0; round < 12; ++round) {
        box->put(BoxKey::ofText("bootstrap::active"), large + std::to_string(round));
        box->remove(BoxKey::ofText("invoices::" + std::to_string(round))); // small stale frames too
    }
    // The box is large enough for its copy to be made by a worker: it lands a little later.
    EXPECT_TRUE(waitUntil([&] { return box->fileEnd() < (8u << 20); })) << "compacted at least once";
    EXPECT_LT(box->staleBytes(), box->fileEnd());
    const std::uint64_t staleBefore = box->staleBytes();
    box->close();

    auto reopened = open("context", std::make_shared<BoxCipher>(fixedKey()));
    EXPECT_EQ(reopened->staleBytes(), staleBefore) << "an open counts the stale bytes as the writes did";
    EXPECT_EQ(reopened->get(BoxKey::ofText("bootstrap::active")), Json(large + "11"));
    EXPECT_EQ(reopened->size(), 501u - 12u);
    EXPECT_EQ(reopened->get(BoxKey::ofText("invoices::499")), Json(std::string(200, 's')));
}

TEST_F(BoxCompaction, AShortDataFileFailsTheCompactionAndChangesNothing) {
    auto box = open("short");
    box->put(BoxKey::ofText("a"), "1");
    box->put(BoxKey::ofText("b"), "2");
    QFile::resize(path("short.box"), 10);
    try {
        box->compact();
        FAIL();
    } catch (const BoxIoError& error) {
        EXPECT_STREQ(error.what(), "Could not compact box: Unexpected EOF.");
    }
    EXPECT_FALSE(QFile::exists(path("short.boxc")));
    EXPECT_EQ(box->size(), 2u);
}

TEST_F(BoxCompaction, ClearEmptiesTheFileAndFlushSucceeds) {
    auto box = open("clear");
    box->put(BoxKey::ofText("a"), "1");
    box->flush();
    box->clear();
    EXPECT_EQ(fileBytes(path("clear.box")).size(), 0);
    EXPECT_EQ(box->size(), 0u);
    box->close();
    EXPECT_FALSE(QFile::exists(path("clear.lock"))) << "closing deletes the lock file";
    EXPECT_THROW(box->put(BoxKey::ofText("a"), "1"), BoxIoError) << "a closed box takes no writes";
}

// A disk that refuses the write halfway (the file-size limit stands in for a full disk): the
// write fails, the index and the file end are as before, and the box goes on working.
TEST_F(BoxCompaction, AFailedWriteLeavesIndexAndFileAsBefore) {
    auto box = open("full");
    box->put(BoxKey::ofText("a"), "kept");
    const std::uint64_t end = box->fileEnd();

    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    limited.rlim_cur = static_cast<rlim_t>(end + 100);
    setrlimit(RLIMIT_FSIZE, &limited);
    EXPECT_THROW(box->putAll({{BoxKey::ofText("a"), std::string(500, 'x')}, {BoxKey::ofText("b"), "new"}}),
                 BoxIoError);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_EQ(box->get(BoxKey::ofText("a")), Json("kept"));
    EXPECT_FALSE(box->contains(BoxKey::ofText("b")));
    EXPECT_EQ(box->fileEnd(), end);
    EXPECT_EQ(fileBytes(path("full.box")).size(), static_cast<qsizetype>(end)) << "no partial frame is left";
    box->put(BoxKey::ofText("b"), "after");
    box->close();
    EXPECT_EQ(open("full")->size(), 2u);
}

namespace {

// The plain file calls, except one chosen step of a compaction, which fails with EIO.
class FailingCompactionStep final : public BoxFileSystem {
public:
    enum class Step { openCompaction, writeCompaction, syncCompaction, rename, reopenData };
    explicit FailingCompactionStep(Step step) : _step(step) {}

    int open(const QByteArray& path, int flags, mode_t mode) override {
        const bool compaction = path.endsWith(".boxc");
        if (compaction && _step == Step::openCompaction) return fail();
        // What the box did before: open the data file again once the compaction replaced it.
        if (!compaction && path.endsWith(".box") && !(flags & O_CREAT) && _step == Step::reopenData)
            return fail();
        const int fd = BoxFileSystem::open(path, flags, mode);
        if (compaction) _compactionFd = fd;
        return fd;
    }
    ssize_t pwrite(int fd, const void* data, size_t size, off_t offset) override {
        if (fd == _compactionFd && _step == Step::writeCompaction) return fail();
        return BoxFileSystem::pwrite(fd, data, size, offset);
    }
    int fsync(int fd) override {
        if (fd == _compactionFd && _step == Step::syncCompaction) return fail();
        return BoxFileSystem::fsync(fd);
    }
    int rename(const QByteArray& from, const QByteArray& to) override {
        if (_step == Step::rename) return fail();
        return BoxFileSystem::rename(from, to);
    }

private:
    static int fail() {
        errno = EIO;
        return -1;
    }
    Step _step;
    int _compactionFd = -1;
};

} // namespace

TEST_F(BoxCompaction, AFailingFileSystemStepLeavesTheBoxUsable) {
    using Step = FailingCompactionStep::Step;
    const struct {
        Step step;
        const char* why;
    } cases[] = {
        {Step::openCompaction, "the compaction file cannot be made"},
        {Step::writeCompaction, "the disk refuses the copy"},
        {Step::syncCompaction, "the copy cannot be flushed"},
        {Step::rename, "the copy cannot replace the data file"},
        {Step::reopenData, "the data file cannot be opened again"},
    };
    int name = 0;
    for (const auto& c : cases) {
        const QString box = QStringLiteral("box%1").arg(++name);
        auto opened = open(box, std::make_shared<BoxCipher>(fixedKey()));
        for (std::uint32_t i = 0; i < 10; ++i)
            opened->put(BoxKey::ofNumber(i), Json("first"));
        for (std::uint32_t i = 0; i < 10; ++i)
            opened->put(BoxKey::ofNumber(i), Json("second"));

        BoxFileSystem::install(std::make_shared<FailingCompactionStep>(c.step));
        try {
            opened->compact();
        } catch (const BoxIoError&) {
            // Reported; what matters is the box afterwards.
        }
        BoxFileSystem::install(nullptr);

        EXPECT_NO_THROW(opened->put(BoxKey::ofText("after"), Json("kept"))) << c.why;
        EXPECT_NO_THROW(opened->flush()) << c.why;
        EXPECT_EQ(opened->get(BoxKey::ofNumber(3)), Json("second")) << c.why;
        EXPECT_FALSE(QFile::exists(path(box + QStringLiteral(".boxc")))) << c.why;
        // The box still knows where each of its frames is: a later compaction copies the right bytes.
        EXPECT_NO_THROW(opened->put(BoxKey::ofNumber(0), Json("third"))) << c.why;
        EXPECT_NO_THROW(opened->compact()) << c.why;
        opened->close();
        auto reopened = open(box, std::make_shared<BoxCipher>(fixedKey()));
        EXPECT_EQ(reopened->size(), 11u) << c.why;
        EXPECT_EQ(reopened->get(BoxKey::ofText("after")), Json("kept"))
            << c.why << ": the write after it is on disk";
        EXPECT_EQ(reopened->get(BoxKey::ofNumber(9)), Json("second")) << c.why;
        EXPECT_EQ(reopened->get(BoxKey::ofNumber(0)), Json("third")) << c.why;
    }
}

namespace {

// The plain file calls, watching the copy into a compaction file: which threads wrote it, and, when
// asked, the first write made away from the test's thread waits there until it is let go.
class CompactionCopyGate final : public BoxFileSystem {
public:
    explicit CompactionCopyGate(bool hold) : _hold(hold), _testThread(QThread::currentThread()) {}

    int open(const QByteArray& path, int flags, mode_t mode) override {
        const int fd = BoxFileSystem::open(path, flags, mode);
        if (path.endsWith(".boxc")) {
            const std::lock_guard<std::mutex> lock(_mutex);
            _compactionFd = fd;
        }
        return fd;
    }
    ssize_t pwrite(int fd, const void* data, size_t size, off_t offset) override {
        std::unique_lock<std::mutex> lock(_mutex);
        if (fd == _compactionFd) {
            if (QThread::currentThread() == _testThread) {
                ++_onTestThread;
            } else {
                ++_elsewhere;
                if (_hold) {
                    _held = true;
                    _release.wait(lock, [this] { return !_hold; });
                }
            }
        }
        lock.unlock();
        return BoxFileSystem::pwrite(fd, data, size, offset);
    }
    int rename(const QByteArray& from, const QByteArray& to) override {
        if (from.endsWith(".boxc")) {
            const std::lock_guard<std::mutex> lock(_mutex);
            _landedSizes.push_back(static_cast<std::uint64_t>(QFileInfo(QString::fromUtf8(from)).size()));
        }
        return BoxFileSystem::rename(from, to);
    }
    void letGo() {
        const std::lock_guard<std::mutex> lock(_mutex);
        _hold = false;
        _release.notify_all();
    }
    // The next copy's first write away from the test's thread waits again.
    void holdAgain() {
        const std::lock_guard<std::mutex> lock(_mutex);
        _hold = true;
        _held = false;
    }
    // The size of every compaction file that replaced the data file, in order.
    std::vector<std::uint64_t> landedSizes() const {
        const std::lock_guard<std::mutex> lock(_mutex);
        return _landedSizes;
    }
    bool held() const {
        const std::lock_guard<std::mutex> lock(_mutex);
        return _held;
    }
    int onTestThread() const {
        const std::lock_guard<std::mutex> lock(_mutex);
        return _onTestThread;
    }
    int elsewhere() const {
        const std::lock_guard<std::mutex> lock(_mutex);
        return _elsewhere;
    }

private:
    mutable std::mutex _mutex;
    std::condition_variable _release;
    bool _hold;
    bool _held = false;
    QThread* _testThread;
    int _compactionFd = -1;
    int _onTestThread = 0;
    int _elsewhere = 0;
    std::vector<std::uint64_t> _landedSizes;
};

// Sales beside a register context of megabytes that is then written again: the second write makes
// the box due by stale bytes, and the live frames (over a megabyte) are worth a worker's copy.
void fillCompactionDueBox(Box& box, const std::string& context) {
    std::vector<std::pair<BoxKey, Json>> sales;
    for (std::uint32_t i = 0; i < 200; ++i)
        sales.emplace_back(BoxKey::ofText("invoices::" + std::to_string(i)), std::string(8000, 's'));
    box.putAll(sales);
    box.put(BoxKey::ofText("bootstrap::active"), context + "1");
}

} // namespace

// The copy of a large box's live frames is made by a worker: the write that makes the box due
// returns without it, and the box goes on taking writes while the copy is under way. Those writes
// (a replaced sale, a removed one, a key written twice, a new one) land after the copied frames, in
// call order: after the compaction and after a reopen, each key holds its last value and a removed
// key stays removed.
TEST_F(BoxCompaction, ALargeBoxIsCopiedByAWorkerWhileItTakesWritesInCallOrder) {
    const std::string context(5u << 20, 'c');
    auto box = open("entities", std::make_shared<BoxCipher>(fixedKey()));
    fillCompactionDueBox(*box, context);
    auto gate = std::make_shared<CompactionCopyGate>(true);
    BoxFileSystem::install(gate);
    box->put(BoxKey::ofText("bootstrap::active"), context + "2"); // now due
    EXPECT_EQ(gate->onTestThread(), 0) << "the compaction copied the box on the caller's thread";
    if (gate->onTestThread() > 0) {
        BoxFileSystem::install(nullptr);
        return;
    }
    const bool held = waitUntil([&] { return gate->held(); });
    if (!held) {
        gate->letGo();
        BoxFileSystem::install(nullptr);
        FAIL() << "no compaction copy was started";
    }

    const std::uint64_t endBefore = box->fileEnd();
    box->put(BoxKey::ofText("invoices::1"), "replaced meanwhile");
    box->remove(BoxKey::ofText("invoices::2"));
    box->put(BoxKey::ofText("order"), 1);
    box->put(BoxKey::ofText("order"), 2);
    box->put(BoxKey::ofText("during"), "new");
    EXPECT_GT(box->fileEnd(), endBefore) << "the writes went to the data file at once";
    EXPECT_TRUE(QFile::exists(path("entities.boxc"))) << "the copy is still under way";
    EXPECT_EQ(box->get(BoxKey::ofText("invoices::1")), Json("replaced meanwhile"));
    EXPECT_FALSE(box->contains(BoxKey::ofText("invoices::2")));

    gate->letGo();
    // The context's old frame (5 MiB) is gone once the compaction has landed.
    EXPECT_TRUE(
        waitUntil([&] { return !QFile::exists(path("entities.boxc")) && box->fileEnd() < endBefore; }));
    BoxFileSystem::install(nullptr);
    EXPECT_GT(gate->elsewhere(), 0);
    const auto expectLastValues = [&](Box& b, std::size_t records, const char* when) {
        EXPECT_EQ(b.get(BoxKey::ofText("invoices::1")), Json("replaced meanwhile")) << when;
        EXPECT_FALSE(b.contains(BoxKey::ofText("invoices::2"))) << when << ": a removed key came back";
        EXPECT_EQ(b.get(BoxKey::ofText("order")), Json(2)) << when;
        EXPECT_EQ(b.get(BoxKey::ofText("during")), Json("new")) << when;
        EXPECT_EQ(b.get(BoxKey::ofText("bootstrap::active")), Json(context + "2")) << when;
        EXPECT_EQ(b.get(BoxKey::ofText("invoices::199")), Json(std::string(8000, 's'))) << when;
        EXPECT_EQ(b.size(), records) << when;
    };
    // 200 sales, one removed, the context, "order" and "during".
    expectLastValues(*box, 202, "after the compaction");
    const std::uint64_t staleBytes = box->staleBytes();
    const std::size_t staleFrames = box->staleFrames();
    box->put(BoxKey::ofText("after"), "appended at the new end");
    box->close();

    auto reopened = open("entities", std::make_shared<BoxCipher>(fixedKey()));
    expectLastValues(*reopened, 203, "after a reopen");
    EXPECT_EQ(reopened->get(BoxKey::ofText("after")), Json("appended at the new end"));
    EXPECT_EQ(reopened->staleBytes(), staleBytes)
        << "the box counted the new file's stale bytes as an open does";
    EXPECT_EQ(reopened->staleFrames(), staleFrames);
}

// A box closed or cleared while the copy is under way: no compaction file stays behind, and the
// box opens with every write made before (or, cleared, with only the writes after the clear).
TEST_F(BoxCompaction, ACopyUnderWayIsDroppedByCloseAndClear) {
    const std::string context(5u << 20, 'c');
    for (const bool clearing : {false, true}) {
        const QString name = clearing ? QStringLiteral("cleared") : QStringLiteral("closed");
        auto box = open(name, std::make_shared<BoxCipher>(fixedKey()));
        fillCompactionDueBox(*box, context);
        auto gate = std::make_shared<CompactionCopyGate>(true);
        BoxFileSystem::install(gate);
        box->put(BoxKey::ofText("bootstrap::active"), context + "2");
        ASSERT_TRUE(waitUntil([&] { return gate->held() || gate->onTestThread() > 0; }))
            << name.toStdString();
        box->put(BoxKey::ofText("during"), "kept");
        // Let go just before: the close or clear finds the copy under way, or just done.
        gate->letGo();
        if (clearing) {
            box->clear();
            box->put(BoxKey::ofText("after clear"), 1);
        }
        box->close();
        BoxFileSystem::install(nullptr);
        EXPECT_FALSE(QFile::exists(path(name + ".boxc"))) << name.toStdString();
        auto reopened = open(name, std::make_shared<BoxCipher>(fixedKey()));
        if (clearing) {
            EXPECT_EQ(reopened->size(), 1u);
        } else {
            EXPECT_EQ(reopened->get(BoxKey::ofText("during")), Json("kept"));
            EXPECT_EQ(reopened->get(BoxKey::ofText("bootstrap::active")), Json(context + "2"));
            EXPECT_EQ(reopened->size(), 202u);
        }
    }
}

// The register context written again while the copy is under way leaves the copy's context stale:
// the box compacts again by itself, with no later write to start it.
TEST_F(BoxCompaction, AFileLeftDueByWritesDuringTheCopyCompactsAgainByItself) {
    const std::string context(5u << 20, 'c');
    auto box = open("again", std::make_shared<BoxCipher>(fixedKey()));
    fillCompactionDueBox(*box, context);
    auto gate = std::make_shared<CompactionCopyGate>(true);
    BoxFileSystem::install(gate);
    box->put(BoxKey::ofText("bootstrap::active"), context + "2");
    if (!waitUntil([&] { return gate->held() || gate->onTestThread() > 0; })) {
        gate->letGo();
        BoxFileSystem::install(nullptr);
        FAIL() << "no compaction copy was started";
    }
    box->put(BoxKey::ofText("bootstrap::active"), context + "3");
    gate->letGo();
    // Live: the sales and one context, about 6.6 MiB.
    EXPECT_TRUE(waitUntil([&] { return !box->compacting() && box->fileEnd() < (7u << 20); }))
        << box->fileEnd() << " bytes, " << box->staleBytes() << " of them stale";
    BoxFileSystem::install(nullptr);
    EXPECT_EQ(box->get(BoxKey::ofText("bootstrap::active")), Json(context + "3"));
    box->close();
    EXPECT_EQ(
        open("again", std::make_shared<BoxCipher>(fixedKey()))->get(BoxKey::ofText("bootstrap::active")),
        Json(context + "3"));
}

// A burst of writes while the worker copies the box (a pull applying many changes, the event loop
// not turning): most of what the burst wrote is stale by its end. Once the burst is over the box
// settles within its own compaction bound, and no file past that bound replaces the data file on the
// way there: what the burst replaced is not copied into the new file.
TEST_F(BoxCompaction, ABurstOfWritesDuringACopySettlesWithinTheBound) {
    constexpr std::uint32_t records = 40;
    constexpr std::size_t valueBytes = 60000; // 2.4 MB live
    const auto valueOf = [](int version) {
        return std::string(valueBytes, static_cast<char>('a' + version % 26)) + std::to_string(version);
    };
    auto box = open("burst", std::make_shared<BoxCipher>(fixedKey()));
    std::map<std::uint32_t, std::string> last;
    std::vector<std::pair<BoxKey, Json>> live;
    for (std::uint32_t key = 0; key < records; ++key) {
        last[key] = valueOf(0);
        live.emplace_back(BoxKey::ofNumber(key), last[key]);
    }
    box->putAll(live);

    // The copy a write of the burst starts is held until the burst is over.
    auto gate = std::make_shared<CompactionCopyGate>(true);
    BoxFileSystem::install(gate);
    std::mt19937 random(20261216);
    for (int n = 1; n <= 300; ++n) {
        const auto key = static_cast<std::uint32_t>(random() % records);
        last[key] = valueOf(n);
        box->put(BoxKey::ofNumber(key), last[key]);
    }
    EXPECT_TRUE(box->compacting()) << "the burst started no compaction";
    const std::uint64_t burstEnd = box->fileEnd();
    gate->letGo();
    ASSERT_TRUE(waitUntil([&] { return !box->compacting(); }));
    BoxFileSystem::install(nullptr);

    const std::uint64_t liveBytes = box->fileEnd() - box->staleBytes();
    EXPECT_FALSE(Box::shouldCompact(box->staleFrames(), box->size()));
    EXPECT_FALSE(Box::shouldCompactBytes(box->staleBytes(), liveBytes))
        << box->fileEnd() << " bytes, " << liveBytes << " of them live";
    ASSERT_FALSE(gate->landedSizes().empty());
    for (const std::uint64_t landed : gate->landedSizes())
        EXPECT_FALSE(Box::shouldCompactBytes(landed - std::min(landed, liveBytes), liveBytes))
            << "a file of " << landed << " bytes replaced the data file (" << burstEnd << " after the burst, "
            << liveBytes << " live)";
    const auto expectLastValues = [&](Box& b, const char* when) {
        ASSERT_EQ(b.size(), last.size()) << when;
        for (const auto& [key, value] : last)
            ASSERT_EQ(b.get(BoxKey::ofNumber(key)), Json(value)) << "key " << key << ", " << when;
    };
    expectLastValues(*box, "after the burst");
    const std::uint64_t staleBytes = box->staleBytes();
    box->close();
    auto reopened = open("burst", std::make_shared<BoxCipher>(fixedKey()));
    expectLastValues(*reopened, "after a reopen");
    EXPECT_EQ(reopened->staleBytes(), staleBytes);
}

// A stream of writes that never lets the event loop turn, each copy of the box through by the time
// the next run of writes begins and each run enough to leave what was copied due: copies are not
// dropped for ever, the stream still sees its file compacted.
TEST_F(BoxCompaction, AStreamOfWritesThatNeverPausesStillSeesItsFileCompacted) {
    auto box = open("stream", std::make_shared<BoxCipher>(fixedKey()));
    std::vector<std::pair<BoxKey, Json>> live;
    for (std::uint32_t key = 0; key < 40; ++key)
        live.emplace_back(BoxKey::ofNumber(key), std::string(60000, 'a'));
    box->putAll(live);
    auto gate = std::make_shared<CompactionCopyGate>(true);
    BoxFileSystem::install(gate);
    std::uint64_t written = 0;
    for (int run = 0; run < 10; ++run) {
        // The copy under way, if any, is through before the run; the one the run starts is held
        // until the run is over.
        gate->letGo();
        backgroundPool().waitForDone();
        gate->holdAgain();
        for (std::uint32_t n = 0; n < 80; ++n) {
            const std::string value(60000, static_cast<char>('b' + run));
            box->put(BoxKey::ofNumber(n % 40), value);
            written += value.size();
        }
    }
    const std::vector<std::uint64_t> landed = gate->landedSizes();
    gate->letGo();
    ASSERT_TRUE(waitUntil([&] { return !box->compacting(); }));
    BoxFileSystem::install(nullptr);
    EXPECT_FALSE(landed.empty()) << "nothing was compacted while " << written << " bytes were written";
    for (std::uint32_t key = 0; key < 40; ++key)
        ASSERT_EQ(box->get(BoxKey::ofNumber(key)), Json(std::string(60000, 'k'))) << key;
}

// Random runs of puts, batches (with a key twice), removals, background commits and compactions on a
// worker that land whenever the event loop turns: after every step the box reads as a map of the
// same writes would, and so does the file once reopened, with the stale counts an open finds.
TEST_F(BoxCompaction, AnyRunOfWritesAndCompactionsReadsBackAsAMapWould) {
    std::mt19937 random(20261216);
    const auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    std::map<std::uint32_t, std::string> model;
    auto box = open("model", std::make_shared<BoxCipher>(fixedKey()));
    const auto valueFor = [&](int step) {
        // Mostly small records; now and then one of a few hundred kilobytes keeps the box large
        // enough to be compacted by a worker.
        const std::size_t size = pick(40) == 0 ? 200000 + pick(200000) : 20 + pick(3000);
        return std::string(size, static_cast<char>('a' + step % 26)) + std::to_string(step);
    };
    const auto expectSame = [&](Box& b, int step) {
        ASSERT_EQ(b.size(), model.size()) << "step " << step;
        for (const auto& [key, value] : model)
            ASSERT_EQ(b.get(BoxKey::ofNumber(key)), Json(value)) << "key " << key << ", step " << step;
    };
    int copiesSeen = 0; // compactions seen under way on a worker
    for (int step = 0; step < 2500; ++step) {
        const auto key = static_cast<std::uint32_t>(pick(300));
        switch (pick(10)) {
        case 0:
        case 1:
        case 2: {
            const std::string value = valueFor(step);
            box->put(BoxKey::ofNumber(key), Json(value));
            model[key] = value;
            break;
        }
        case 3: {
            std::vector<std::pair<BoxKey, Json>> batch;
            const int count = 1 + pick(4);
            for (int i = 0; i < count; ++i) {
                const auto batchKey =
                    i == count - 1 && count > 1 ? key : static_cast<std::uint32_t>(pick(300));
                const std::string value = valueFor(step * 10 + i);
                batch.emplace_back(BoxKey::ofNumber(batchKey), Json(value));
                model[batchKey] = value;
            }
            batch.emplace_back(BoxKey::ofNumber(key), Json("last of the batch"));
            model[key] = "last of the batch";
            box->putAll(batch);
            break;
        }
        case 4:
            box->remove(BoxKey::ofNumber(key));
            model.erase(key);
            break;
        case 5: {
            const std::string value = valueFor(step);
            auto commit = box->beginBackgroundCommit(
                Box::prepare(BoxKey::ofNumber(key), Json(value), box->preparingCipher().get()));
            model[key] = value;
            if (pick(2) == 0) box->finishBackgroundCommit(commit); // else the next write settles it
            break;
        }
        case 6:
            if (box->compacting()) ++copiesSeen;
            QCoreApplication::processEvents();
            break;
        case 7:
            if (pick(20) == 0) box->compact();
            break;
        default: {
            const std::string value = valueFor(step);
            box->put(BoxKey::ofNumber(key), Json(value));
            model[key] = value;
            break;
        }
        }
        if (step % 50 == 0) {
            box->settle(); // a background commit reads as before until it is through
            expectSame(*box, step);
        }
        if (::testing::Test::HasFatalFailure()) return;
    }
    box->settle();
    ASSERT_TRUE(waitUntil([&] { return !box->compacting(); }));
    expectSame(*box, -1);
    EXPECT_GT(copiesSeen, 0);
    const std::uint64_t staleBytes = box->staleBytes();
    const std::size_t staleFrames = box->staleFrames();
    box->close();
    auto reopened = open("model", std::make_shared<BoxCipher>(fixedKey()));
    expectSame(*reopened, -2);
    EXPECT_EQ(reopened->staleBytes(), staleBytes);
    EXPECT_EQ(reopened->staleFrames(), staleFrames);
}
