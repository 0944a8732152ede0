#include "box_test_support.h"

#include "core/offline/box/box_file_system.h"

#include <cerrno>
#include <fcntl.h>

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
    EXPECT_LT(box->fileEnd(), 8u << 20) << "compacted at least once";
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
        opened->close();
        auto reopened = open(box, std::make_shared<BoxCipher>(fixedKey()));
        EXPECT_EQ(reopened->size(), 11u) << c.why;
        EXPECT_EQ(reopened->get(BoxKey::ofText("after")), Json("kept")) << c.why << ": the write after it is on disk";
        EXPECT_EQ(reopened->get(BoxKey::ofNumber(9)), Json("second")) << c.why;
    }
}
