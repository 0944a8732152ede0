#include "box_frame_harness.h"
#include "test_source_dir.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

// Every input kept from fuzzing the frame parser (seeds and former crashes) runs again here, under
// the normal build; scripts/fuzz.sh adds to the folder.
TEST(BoxFrameCorpus, EveryKeptInputParsesWithoutFault) {
    const QDir corpus(QStringLiteral(TPOS_TEST_SOURCE_DIR "/core/offline/box_corpus"));
    const QStringList files = corpus.entryList(QDir::Files);
    ASSERT_FALSE(files.isEmpty()) << corpus.path().toStdString();
    for (const QString& name : files) {
        QFile file(corpus.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        const QByteArray bytes = file.readAll();
        EXPECT_NO_THROW(
            tpos::testing::runBoxFrameHarness(reinterpret_cast<const unsigned char*>(bytes.constData()),
                                              static_cast<std::size_t>(bytes.size())))
            << name.toStdString();
    }
}
