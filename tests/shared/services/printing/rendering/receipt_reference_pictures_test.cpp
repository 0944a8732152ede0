#include "shared/services/printing/rendering/receipt_fonts.h"
#include "shared/services/printing/rendering/thermal_receipt_rasterizer.h"

#include "support/async_test.h"
#include "support/esc_pos_stream_decoder.h"
#include "support/sample_print_payloads.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <gtest/gtest.h>

using namespace tpos;

namespace {

// The reference pictures in docs/printing, beside the sources.
QString referenceFolder() {
    // The compiler names this file relative to the build folder, which holds the test program's folder.
    const QString buildDir = QCoreApplication::applicationDirPath() + QStringLiteral("/..");
    const QFileInfo source(QDir(buildDir), QString::fromUtf8(__FILE__));
    return source.dir().absoluteFilePath(QStringLiteral("../../../../../docs/printing"));
}

// The café sale of the samples with a mixed grill of more than 100 KWD, so that long amounts,
// long names and the amount in words all show.
Json referencePayload(const char* language, const char* paper) {
    Json payload = test::receiptPayload(language);
    payload["receipt_settings"]["paper_size"] = paper;
    Json& receipt = payload["receipt"];
    Json grill = test::receiptItem("صينية مشاوي مشكلة مع خبز وسلطة",
                                   "Mixed grill platter with bread and salad", 1, "112.250", "112.250");
    receipt["items"].push_back(grill);
    receipt["totals"]["subtotal"] = "115.950";
    receipt["totals"]["total"] = "115.950";
    receipt["totals"]["paid"] = "120.000";
    receipt["totals"]["change"] = "4.050";
    receipt["payments"][0]["amount"] = "115.950";
    return payload;
}

QImage render(const char* language, const char* paper) {
    const EscPosDocument document =
        await(ThermalReceiptRasterizer().buildEscPos("receipt", referencePayload(language, paper)));
    const auto decoded = test::DecodedEscPos::decode(document.bytes);
    EXPECT_TRUE(decoded.ok) << decoded.error.toStdString();
    return decoded.bitmap.convertToFormat(QImage::Format_Grayscale8);
}

// The share of pixels that differ; 1 when the sizes differ.
double difference(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return 1.0;
    qint64 differing = 0;
    for (int y = 0; y < a.height(); ++y) {
        const uchar* left = a.constScanLine(y);
        const uchar* right = b.constScanLine(y);
        for (int x = 0; x < a.width(); ++x)
            differing += (left[x] < 128) != (right[x] < 128);
    }
    return double(differing) / (double(a.width()) * a.height());
}

struct Reference {
    const char* language;
    const char* paper;
    bool golden; // compared with the stored picture
};

const Reference references[] = {
    {"ar", "80mm", true},  {"en", "80mm", false}, {"both", "80mm", true},
    {"ar", "58mm", false}, {"en", "58mm", true},  {"both", "58mm", true},
};

QString pictureName(const Reference& reference) {
    return QStringLiteral("receipt_%1_%2.png")
        .arg(QString::fromUtf8(reference.paper), QString::fromUtf8(reference.language));
}

} // namespace

// TPOS_PRINT_SAMPLES_DIR=$PWD/docs/printing redraws the reference pictures; otherwise a handful are
// compared with the stored ones, so that a change of layout is seen (and the pictures redrawn).
TEST(ReceiptReferencePictures, MatchTheStoredPicturesInTheShippedTypeface) {
    ASSERT_TRUE(ReceiptFonts::usesThemeTypeface())
        << "the Cairo files are fetched into build/data/fonts by the build";
    const QString samples = qEnvironmentVariable("TPOS_PRINT_SAMPLES_DIR");
    for (const Reference& reference : references) {
        SCOPED_TRACE(pictureName(reference).toStdString());
        const QImage picture = render(reference.language, reference.paper);
        ASSERT_FALSE(picture.isNull());
        EXPECT_EQ(picture.width(), QByteArray(reference.paper) == "58mm" ? 384 : 576);
        if (!samples.isEmpty()) {
            ASSERT_TRUE(picture.save(QDir(samples).filePath(pictureName(reference))));
            continue;
        }
        if (!reference.golden) continue;
        const QImage stored(QDir(referenceFolder()).filePath(pictureName(reference)));
        ASSERT_FALSE(stored.isNull()) << "no stored picture in " << referenceFolder().toStdString();
        const double share = difference(picture, stored.convertToFormat(QImage::Format_Grayscale8));
        EXPECT_LT(share, 0.004) << "the receipt no longer looks like its reference picture (" << share * 100
                                << " % of the dots differ); redraw them if the change is meant";
    }
}
