#include "shared/services/printing/rendering/esc_pos_raster.h"

#include "support/esc_pos_stream_decoder.h"

#include <gtest/gtest.h>

#include <vector>

using namespace tpos;
using tpos::test::DecodedEscPos;

namespace {

// A picture of `width` × `height` RGBA pixels, all of one colour.
std::vector<uchar> pixels(int width, int height, uchar r, uchar g, uchar b, uchar a) {
    std::vector<uchar> data(size_t(width) * height * 4);
    for (size_t i = 0; i < data.size(); i += 4) {
        data[i] = r;
        data[i + 1] = g;
        data[i + 2] = b;
        data[i + 3] = a;
    }
    return data;
}

// Frames a bare raster command as a full stream so that the independent decoder can read it.
DecodedEscPos decodeRaster(const QByteArray& raster) {
    return DecodedEscPos::decode(QByteArray::fromHex("1b401b6101") + raster + QByteArray::fromHex("0a0a0a"));
}

struct ThresholdCase {
    const char* why;
    uchar r, g, b, a;
    bool black;
};

} // namespace

TEST(EscPosRasterTest, ThresholdsEachPixelByAlphaAndIntegerLuma) {
    const ThresholdCase cases[] = {
        {"opaque black", 0, 0, 0, 255, true},
        {"opaque white", 255, 255, 255, 255, false},
        {"grey 190 is at the threshold: white", 190, 190, 190, 255, false},
        {"grey 189 is below it: black", 189, 189, 189, 255, true},
        {"fully transparent black is paper", 0, 0, 0, 0, false},
        {"alpha 32 still counts as transparent", 0, 0, 0, 32, false},
        {"alpha 33 prints", 0, 0, 0, 33, true},
        {"pure red: luma 76", 255, 0, 0, 255, true},
        {"pure green: luma 149", 0, 255, 0, 255, true},
        {"yellow: luma 225", 255, 255, 0, 255, false},
        // 299*190 + 587*190 + 114*189 = 189886 -> 189 after integer division: black.
        {"luma truncates toward zero", 190, 190, 189, 255, true},
    };
    for (const ThresholdCase& c : cases) {
        const auto data = pixels(8, 1, c.r, c.g, c.b, c.a);
        const QByteArray raster = EscPosRaster::encode(data.data(), 8 * 4, 8, 1);
        ASSERT_EQ(raster.size(), 9) << c.why;
        EXPECT_EQ(quint8(raster[8]), c.black ? 0xFF : 0x00) << c.why;
    }
}

TEST(EscPosRasterTest, HeaderGivesBytesPerRowAndHeightLowByteFirst) {
    const auto data = pixels(576, 300, 255, 255, 255, 255);
    const QByteArray raster = EscPosRaster::encode(data.data(), 576 * 4, 576, 300);
    EXPECT_EQ(raster.left(8), QByteArray::fromHex("1d76300048002c01")); // 72 bytes, 300 rows
    EXPECT_EQ(raster.size(), 8 + 72 * 300);
}

TEST(EscPosRasterTest, WidthNotAMultipleOfEightRoundsUpAndLeavesSpareBitsClear) {
    const auto data = pixels(13, 2, 0, 0, 0, 255); // every dot black
    const QByteArray raster = EscPosRaster::encode(data.data(), 13 * 4, 13, 2);
    ASSERT_EQ(raster.size(), 8 + 2 * 2);
    EXPECT_EQ(quint8(raster[4]), 2); // (13 + 7) / 8
    for (int row = 0; row < 2; ++row) {
        EXPECT_EQ(quint8(raster[8 + row * 2]), 0xFF);
        EXPECT_EQ(quint8(raster[9 + row * 2]), 0xF8) << "five dots, three spare bits";
    }
}

TEST(EscPosRasterTest, DotPositionsFollowTheMostSignificantBitFirst) {
    auto data = pixels(16, 2, 255, 255, 255, 255);
    const auto blacken = [&](int x, int y) {
        uchar* p = data.data() + (size_t(y) * 16 + x) * 4;
        p[0] = p[1] = p[2] = 0;
    };
    blacken(0, 0);
    blacken(9, 0);
    blacken(15, 1);
    const auto decoded = decodeRaster(EscPosRaster::encode(data.data(), 16 * 4, 16, 2));
    ASSERT_TRUE(decoded.ok) << decoded.error.toStdString();
    EXPECT_TRUE(decoded.dot(0, 0));
    EXPECT_TRUE(decoded.dot(9, 0));
    EXPECT_TRUE(decoded.dot(15, 1));
    EXPECT_EQ(decoded.blackDots(), 3);
}

TEST(EscPosRasterTest, RowStrideOfThePictureIsHonoured) {
    // A 3-pixel-wide picture stored with padding at the end of every row.
    std::vector<uchar> data(2 * 16, 0xAA);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
            uchar* p = data.data() + y * 16 + x * 4;
            const bool black = (x + y) % 2 == 0;
            p[0] = p[1] = p[2] = black ? 0 : 255;
            p[3] = 255;
        }
    }
    const QByteArray raster = EscPosRaster::encode(data.data(), 16, 3, 2);
    EXPECT_EQ(quint8(raster[8]), 0xA0); // x 0 and 2
    EXPECT_EQ(quint8(raster[9]), 0x40); // x 1
}

TEST(EscPosRasterTest, PictureTallerThanOneCommandIsSplitNeverWrapped) {
    // 70000 rows do not fit the two height bytes (65535 at most): a wrapped height of 4464 would
    // leave the rest of the bitmap to be read as printer commands.
    const int height = 70000;
    auto data = pixels(8, height, 255, 255, 255, 255);
    for (int y : {0, 65534, 65535, height - 1})
        data[size_t(y) * 32] = data[size_t(y) * 32 + 1] = data[size_t(y) * 32 + 2] = 0;
    const QByteArray raster = EscPosRaster::encode(data.data(), 8 * 4, 8, height);

    const auto decoded = decodeRaster(raster);
    ASSERT_TRUE(decoded.ok) << decoded.error.toStdString();
    EXPECT_EQ(decoded.imageHeights, (QList<int>{65535, 4465}));
    EXPECT_EQ(decoded.height, height);
    for (int y : {0, 65534, 65535, height - 1})
        EXPECT_TRUE(decoded.dot(0, y)) << y;
    EXPECT_EQ(decoded.blackDots(), 4);
}

TEST(EscPosRasterTest, SmallerBandLimitSplitsIntoEqualBandsAndARemainder) {
    const auto data = pixels(8, 10, 0, 0, 0, 255);
    const auto decoded = decodeRaster(EscPosRaster::encode(data.data(), 32, 8, 10, 4));
    ASSERT_TRUE(decoded.ok) << decoded.error.toStdString();
    EXPECT_EQ(decoded.imageHeights, (QList<int>{4, 4, 2}));
    EXPECT_EQ(decoded.blackDots(), 80);
}
