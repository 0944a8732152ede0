#include "features/barcode/application/barcode_scan_buffer.h"

#include <gtest/gtest.h>

using namespace tpos;

namespace {

class BarcodeScanBufferTest : public ::testing::Test {
protected:
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(UtcTime::fromMillis(1'000'000));
    BarcodeScanBuffer buffer{clock};

    // Types the text, one character every `gapMs`, then presses `enter` (none: no Enter).
    std::optional<QString> type(const QString& text, int gapMs, int enter = Qt::Key_Return) {
        for (const QChar c : text) {
            EXPECT_FALSE(buffer.accept(QString(c), 0));
            clock->advanceMillis(gapMs);
        }
        if (enter == 0) return std::nullopt;
        return buffer.accept(QStringLiteral("\r"), enter);
    }
};

} // namespace

TEST_F(BarcodeScanBufferTest, AFastBurstEndedByEnterIsOneCode) {
    EXPECT_EQ(type("6281000123", 20), "6281000123");
    EXPECT_EQ(buffer.text(), "") << "Enter empties the buffer";
    EXPECT_EQ(type("ABC", 250, Qt::Key_Enter), "ABC") << "the keypad's Enter, and a gap of exactly 250 ms";
}

TEST_F(BarcodeScanBufferTest, SlowTypingNeverMakesACode) {
    EXPECT_FALSE(type("1234", 300)) << "each character restarts the text";
    type("12", 10, 0);
    clock->advanceMillis(400);
    EXPECT_EQ(type("345", 10), "345") << "an unfinished burst is dropped by the next slow character";
}

TEST_F(BarcodeScanBufferTest, LengthsAndCharactersFollowTheRules) {
    const QString hundred = QString(20, 'a') + QString(80, 'b');
    EXPECT_EQ(type(hundred, 5), QString(80, 'b')) << "only the last 80 characters are kept";
    EXPECT_FALSE(type(" 12 ", 5)) << "two characters after trimming";
    EXPECT_FALSE(buffer.accept(std::nullopt, Qt::Key_F4));
    EXPECT_FALSE(buffer.accept(QStringLiteral("\t"), Qt::Key_Tab));
    EXPECT_FALSE(buffer.accept(QString(QChar(127)), Qt::Key_Delete));
    EXPECT_FALSE(buffer.accept(QStringLiteral("😀"), 0)) << "two code units";
    EXPECT_EQ(buffer.text(), "") << "none of them is collected";
    EXPECT_EQ(type("٠١٢", 5), "٠١٢");
}
