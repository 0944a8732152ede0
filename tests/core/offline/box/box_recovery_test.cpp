#include "box_test_support.h"
#include "core/errors/app_logger.h"
#include "core/offline/box/box_value_codec.h"

#include <QDir>
#include <cstring>
#include <zlib.h>

using namespace tpos;
using namespace tpos::testing;

class BoxRecovery : public BoxFolder {
protected:
    void SetUp() override {
        AppLogger::setSink([this](const QString& line) { logged << line; });
    }
    void TearDown() override { AppLogger::setSink(nullptr); }

    // Three frames under `cipher`; returns the end offset of each.
    std::vector<std::uint64_t> writeThree(std::shared_ptr<BoxCipher> cipher = nullptr) {
        auto box = open("sales", cipher);
        std::vector<std::uint64_t> ends;
        for (const char* key : {"invoices::a", "invoices::b", "invoices::c"}) {
            box->put(BoxKey::ofText(key), std::string(100, 'x'));
            ends.push_back(box->fileEnd());
        }
        return ends;
    }
    QStringList asideFiles() const {
        return QDir(dir()).entryList({QStringLiteral("sales.box.damaged-*")}, QDir::Files);
    }

    QStringList logged;
};

TEST_F(BoxRecovery, ATornLastFrameCostsOnlyThatFrameAndIsKeptAside) {
    const auto ends = writeThree();
    QByteArray bytes = fileBytes(path("sales.box"));
    const QByteArray torn =
        bytes.mid(static_cast<qsizetype>(ends[1]), bytes.size() - 2 - static_cast<qsizetype>(ends[1]));
    bytes.chop(2); // the last frame lacks its final 2 bytes
    writeBytes(path("sales.box"), bytes);

    auto box = open("sales");
    EXPECT_EQ(box->size(), 2u);
    EXPECT_FALSE(box->contains(BoxKey::ofText("invoices::c")));
    EXPECT_EQ(box->fileEnd(), ends[1]);
    EXPECT_EQ(fileBytes(path("sales.box")).size(), static_cast<qsizetype>(ends[1]))
        << "file ends at the last whole frame";
    EXPECT_TRUE(logged.join('\n').contains("Recovering corrupted box."));
    const QStringList aside = asideFiles();
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(fileBytes(path(aside.first())), torn) << "the cut bytes are kept next to the box";

    box->put(BoxKey::ofText("invoices::d"), "after");
    box->close();
    EXPECT_EQ(open("sales")->size(), 3u) << "appends continue from the cut";
}

TEST_F(BoxRecovery, DamageInTheMiddleHidesLaterFramesButKeepsThemAside) {
    const auto ends = writeThree(std::make_shared<BoxCipher>(fixedKey()));
    QByteArray bytes = fileBytes(path("sales.box"));
    bytes[static_cast<qsizetype>(ends[0]) + 20] =
        static_cast<char>(bytes[static_cast<qsizetype>(ends[0]) + 20] ^ 0x5A);
    const QByteArray cut = bytes.mid(static_cast<qsizetype>(ends[0]));
    writeBytes(path("sales.box"), bytes);

    auto box = open("sales", std::make_shared<BoxCipher>(fixedKey()));
    EXPECT_EQ(box->size(), 1u);
    ASSERT_EQ(asideFiles().size(), 1);
    EXPECT_EQ(fileBytes(path(asideFiles().first())), cut) << "the valid third frame is not lost";
}

// A file of megabytes is read on several threads: it must stop at its first bad frame all the same,
// keep every frame before it, and set the rest aside exactly as it was on disk (never decrypted).
TEST_F(BoxRecovery, ALargeFileReadOnSeveralThreadsStopsAtItsFirstBadFrame) {
    const auto cipher = std::make_shared<BoxCipher>(fixedKey());
    std::vector<std::uint64_t> ends;
    {
        auto box = open("sales", cipher);
        for (int i = 0; i < 800; ++i) {
            box->put(BoxKey::ofText("invoices::" + std::to_string(i)),
                     std::string(10000, char('a' + i % 26)));
            ends.push_back(box->fileEnd());
        }
    }
    QByteArray bytes = fileBytes(path("sales.box"));
    ASSERT_GT(bytes.size(), 6 << 20);
    const auto damaged = static_cast<qsizetype>(ends[499]) + 40; // inside frame 500's value
    bytes[damaged] = static_cast<char>(bytes[damaged] ^ 0x5A);
    writeBytes(path("sales.box"), bytes);

    auto box = open("sales", cipher);
    EXPECT_EQ(box->size(), 500u);
    EXPECT_EQ(box->fileEnd(), ends[499]);
    EXPECT_EQ(box->get(BoxKey::ofText("invoices::499")), Json(std::string(10000, char('a' + 499 % 26))));
    EXPECT_FALSE(box->contains(BoxKey::ofText("invoices::500")));
    ASSERT_EQ(asideFiles().size(), 1);
    EXPECT_EQ(fileBytes(path(asideFiles().first())), bytes.mid(static_cast<qsizetype>(ends[499])))
        << "the frames after the damage are kept aside as they were written";
}

TEST_F(BoxRecovery, AFileWrittenUnderAnotherKeyIsRefusedAndLeftAsItIs) {
    writeThree(std::make_shared<BoxCipher>(fixedKey('a')));
    const QByteArray before = fileBytes(path("sales.box"));
    try {
        open("sales", std::make_shared<BoxCipher>(fixedKey('b')));
        FAIL() << "opened under the wrong key";
    } catch (const BoxFormatError& error) {
        EXPECT_NE(std::string(error.what()).find("left as it is"), std::string::npos);
    }
    EXPECT_EQ(fileBytes(path("sales.box")), before) << "never truncated to nothing";
    EXPECT_TRUE(asideFiles().isEmpty());
    EXPECT_FALSE(QFile::exists(path("sales.lock"))) << "a refused open releases the lock";
    EXPECT_EQ(open("sales", std::make_shared<BoxCipher>(fixedKey('a')))->size(), 3u);
}

TEST_F(BoxRecovery, TornFirstWritesAreCutNotRefused) {
    // A first frame that is not all there (a torn first write, a tail of zeros) is damage.
    for (const QByteArray& content : {QByteArray("\x28\x00", 2), QByteArray(64, '\0')}) {
        writeBytes(path("sales.box"), content);
        auto box = open("sales", std::make_shared<BoxCipher>(fixedKey()));
        EXPECT_EQ(box->size(), 0u);
        EXPECT_EQ(box->fileEnd(), 0u);
    }
}

TEST_F(BoxRecovery, AVerifiedFrameWithAnUnknownValueTypeFailsTheOpen) {
    // Frame of an unencrypted box with text key "k" and a value of unknown type 13.
    std::string frame("\x0C\x00\x00\x00\x01\x01k\x0D", 8);
    const auto crc = static_cast<std::uint32_t>(crc32(0L, reinterpret_cast<const Bytef*>(frame.data()), 8));
    for (int i = 0; i < 4; ++i)
        frame.push_back(static_cast<char>((crc >> (8 * i)) & 0xFF));
    writeBytes(path("odd.box"), QByteArray::fromStdString(frame));
    EXPECT_THROW(open("odd"), BoxFormatError);
    EXPECT_EQ(fileBytes(path("odd.box")).size(), 12) << "left as it is";
}

TEST_F(BoxRecovery, LeftoverCompactionFiles) {
    writeThree();
    // Beside a data file, a compaction file is an interrupted compaction: dropped.
    writeBytes(path("sales.boxc"), "partial");
    EXPECT_EQ(open("sales")->size(), 3u);
    EXPECT_FALSE(QFile::exists(path("sales.boxc")));
    // Without a data file, it is the finished compaction: restored.
    QFile::rename(path("sales.box"), path("sales.boxc"));
    EXPECT_EQ(open("sales")->size(), 3u);
    EXPECT_TRUE(logged.join('\n').contains("Restoring compacted file."));
    EXPECT_FALSE(QFile::exists(path("sales.boxc")));
}

TEST_F(BoxRecovery, ExistsAndDeleteFromDisk) {
    EXPECT_FALSE(Box::exists(dir(), "sales"));
    writeThree();
    EXPECT_TRUE(Box::exists(dir(), "SALES"));
    EXPECT_TRUE(Box::holdsData(dir(), "sales"));
    Box::deleteFromDisk(dir(), "sales");
    EXPECT_FALSE(Box::exists(dir(), "sales"));
}
