#include "box_test_support.h"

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
