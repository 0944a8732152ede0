#include "shared/services/printing/rendering/thermal_receipt_rasterizer.h"

#include "core/errors/app_exception.h"
#include "shared/services/printing/rendering/receipt_fonts.h"
#include "shared/services/printing/rendering/receipt_page_painter.h"
#include "support/async_test.h"
#include "support/esc_pos_stream_decoder.h"
#include "support/sample_print_payloads.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tpos;
using tpos::test::DecodedEscPos;

namespace {

Json parseRaster(const char* text) {
    return Json::parse(text);
}

EscPosDocument build(const QString& type, const Json& payload, std::optional<QByteArray> logo = std::nullopt,
                     ThermalReceiptRasterizer::Options options = {}) {
    return await(ThermalReceiptRasterizer(options).buildEscPos(type, payload, std::move(logo)));
}

DecodedEscPos decode(const EscPosDocument& document) {
    auto decoded = DecodedEscPos::decode(document.bytes);
    EXPECT_TRUE(decoded.ok) << decoded.error.toStdString();
    return decoded;
}

// Where sample pictures go: docs/printing when TPOS_PRINT_SAMPLES_DIR names it, else a temporary folder.
QString rasterSamplePath(const QString& name) {
    static QTemporaryDir scratch;
    const QString dir = qEnvironmentVariable("TPOS_PRINT_SAMPLES_DIR", scratch.path());
    return QDir(dir).filePath(name);
}

QByteArray pngBytes(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The first row whose dots between x0 and x1 are all black while x0 - 8 is white: the logo's top.
int firstSolidRow(const DecodedEscPos& page, int x0, int x1) {
    for (int y = 0; y < page.height; ++y) {
        bool solid = !page.dot(x0 - 8, y);
        for (int x = x0; solid && x <= x1; ++x)
            solid = page.dot(x, y);
        if (solid) return y;
    }
    return -1;
}

} // namespace

TEST(ThermalReceiptRasterizerTest, RasterWidthFollowsPaperSettings) {
    const struct {
        const char* settings;
        int dots;
        const char* why;
    } cases[] = {
        {R"({})", 576, "nothing set: 80 mm head"},
        {R"({"paper_size":"58mm"})", 384, "58 mm paper"},
        {R"({"paper_size":"58MM"})", 384, "paper size in any case"},
        {R"({"paper_size":"80mm"})", 576, "80 mm paper"},
        {R"({"paper_width_mm":58})", 384, "58 mm paper: its 48 mm head"},
        {R"({"paper_width_mm":80})", 576, "80 mm paper: its 72 mm head"},
        {R"({"paper_width_mm":80.0,"paper_size":"80mm"})", 576, "saved on the printers page or adopted"},
        {R"({"paper_width_mm":58.0,"paper_size":"58mm"})", 384, "a 58 mm printer saved on the printers page"},
        {R"({"paper_width_mm":72.2,"paper_size":"72.2mm"})", 578, "a printable width typed in"},
        {R"({"paper_width_mm":72,"paper_size":"58mm"})", 576, "millimetres win over the paper size"},
        {R"({"paper_width_mm":30,"paper_size":"80mm"})", 384, "clamped to 48 mm"},
        {R"({"paper_width_mm":120})", 832, "clamped to 104 mm"},
        {R"({"paper_width_mm":"70,5"})", 564, "decimal comma"},
        {R"({"paper_width_mm":"80"})", 576, "number as text"},
        {R"({"paper_width_mm":90})", 720, "a width away from the rolls prints as wide"},
        {R"({"paper_width_mm":"wide","paper_size":"58mm"})", 384, "unreadable millimetres fall back"},
        {R"({"paper_width_mm":null})", 576, "null is absent"},
        {R"({"paper_width_mm":0,"paper_size":"58mm"})", 384, "a width of 0 names none: the size does"},
        {R"({"paper_width_mm":0})", 576, "a width of 0 alone: 80 mm"},
        {R"({"paper_width_mm":"-58"})", 576, "a width below 0 names none"},
        {R"({"paper_width_mm":48.0625})", 385, "384.5 rounds half away from zero"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ThermalReceiptRasterizer::rasterWidthForSettings(parseRaster(c.settings)), c.dots) << c.why;
    }
}

TEST(ThermalReceiptRasterizerTest, FontScaleReadsLenientlyAndClamps) {
    const struct {
        const char* settings;
        double scale;
        const char* why;
    } cases[] = {
        {R"({})", 1.5, "missing"},
        {R"({"font_scale":1.15})", 1.5, "the old normal prints at today's normal"},
        {R"({"font_scale":1.1505})", 1.5, "within 0.001 of 1.15"},
        {R"({"font_scale":1.14})", 1.14, "kept"},
        {R"({"font_scale":3})", 2.0, "clamped high"},
        {R"({"font_scale":0.5})", 0.85, "clamped low"},
        {R"({"font_scale":"big"})", 1.5, "no number"},
        {R"({"receipt_font_scale":1.2})", 1.2, "older key when font_scale is missing"},
        {R"({"font_scale":null,"receipt_font_scale":"1,3"})", 1.3, "null falls through, decimal comma"},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(ThermalReceiptRasterizer::fontScale(parseRaster(c.settings)), c.scale) << c.why;
    }
}

TEST(ThermalReceiptRasterizerTest, NarrowHeadsGetTighterGeometry) {
    const auto narrow = ReceiptPageGeometry::forWidth(400, 1.5);
    EXPECT_TRUE(narrow.narrow);
    EXPECT_EQ(narrow.margin, 12);
    EXPECT_DOUBLE_EQ(narrow.scale, 1.5 * 0.94);
    EXPECT_EQ(narrow.contentWidth, 376);
    const auto wide = ReceiptPageGeometry::forWidth(401, 1.5);
    EXPECT_FALSE(wide.narrow);
    EXPECT_EQ(wide.margin, 18);
    EXPECT_DOUBLE_EQ(wide.scale, 1.5);
}

TEST(ThermalReceiptRasterizerTest, BoxesFollowTheRawLanguageSetting) {
    const struct {
        const char* settings;
        bool arabic;
        const char* why;
    } cases[] = {
        {R"({})", true, "missing reads as Arabic"},
        {R"({"language":"ar"})", true, "Arabic"},
        {R"({"language":"both"})", true, "bilingual: label right of the number"},
        {R"({"language":"en"})", false, "English"},
        {R"({"language":"fr"})", false, "not normalised: any other text is the English arrangement"},
    };
    for (const auto& c : cases) {
        const auto options =
            ThermalReceiptRasterizer::pageOptions("receipt", Json::object(), parseRaster(c.settings));
        EXPECT_EQ(options.arabicBoxes, c.arabic) << c.why;
        // English boxes read left to right, or "9:05 PM" would print as "PM 9:05".
        EXPECT_EQ(ReceiptPagePainter::boxTextDirection(options),
                  c.arabic ? ReceiptDirection::rightToLeft : ReceiptDirection::leftToRight)
            << c.why;
    }
}

TEST(ThermalReceiptRasterizerTest, StreamFramingPerJobAndSettings) {
    const struct {
        const char* why;
        const char* type;
        Json payload;
        int widthDots;
        bool cut;
        bool drawer;
    } cases[] = {
        {"test page, defaults", "test_print", test::testPagePayload(), 576, true, false},
        {"test page never opens the drawer", "test_print",
         test::testPagePayload(parseRaster(R"({"open_cash_drawer":true})")), 576, true, false},
        {"58 mm test page", "test_print", test::testPagePayload(parseRaster(R"({"paper_size":"58mm"})")), 384,
         true, false},
        {"cut \"0\" leaves the cut out", "test_print",
         test::testPagePayload(parseRaster(R"({"cut_paper":"0"})")), 576, false, false},
        {"cut \"off\" leaves the cut out", "test_print",
         test::testPagePayload(parseRaster(R"({"cut_paper":"off"})")), 576, false, false},
        {"odd width is sent in whole bytes", "test_print",
         test::testPagePayload(parseRaster(R"({"paper_width_mm":"65,5"})")), 528, true, false},
    };
    for (const auto& c : cases) {
        const EscPosDocument document = build(c.type, c.payload);
        const auto decoded = decode(document);
        EXPECT_EQ(decoded.widthDots, c.widthDots) << c.why;
        EXPECT_EQ(decoded.images, 1) << c.why;
        EXPECT_EQ(decoded.height, document.height) << c.why;
        EXPECT_EQ(decoded.cut, c.cut) << c.why;
        EXPECT_EQ(decoded.drawerPulse, c.drawer) << c.why;
        EXPECT_EQ(document.drawerPulse, c.drawer) << c.why;
        EXPECT_GT(decoded.blackDots(), 0) << c.why;
    }
}

TEST(ThermalReceiptRasterizerTest, DrawerOpensOnlyForTheFirstPrintOfAPaidSale) {
    const auto receiptWith = [](const char* drawer, bool provisional, bool reprint) {
        Json payload = test::receiptPayload("ar");
        payload["receipt_settings"]["open_cash_drawer"] = drawer;
        if (provisional) payload["receipt"]["provisional"] = true;
        if (reprint) payload["reprint"] = true;
        return payload;
    };
    const struct {
        const char* why;
        Json payload;
        bool drawer;
    } cases[] = {
        {"paid sale, \"yes\"", receiptWith("yes", false, false), true},
        {"paid sale, \"no\"", receiptWith("no", false, false), false},
        {"open order bill", receiptWith("yes", true, false), false},
        {"reprint of a paid sale", receiptWith("yes", false, true), false},
    };
    for (const auto& c : cases) {
        const EscPosDocument document = build("receipt", c.payload);
        EXPECT_EQ(decode(document).drawerPulse, c.drawer) << c.why;
        // Later copies carry the same picture and cut, never the pulse.
        const auto second = DecodedEscPos::decode(document.bytesForCopy(1));
        ASSERT_TRUE(second.ok) << c.why;
        EXPECT_FALSE(second.drawerPulse) << c.why;
        EXPECT_TRUE(second.cut) << c.why;
        EXPECT_EQ(second.bitmap, decode(document).bitmap) << c.why;
    }
}

TEST(ThermalReceiptRasterizerTest, TestPagePrintsItsMessageOrTheDefault) {
    Json withoutMessage = test::testPagePayload();
    withoutMessage.erase("message");
    const auto lines = ThermalReceiptRasterizer::testPageLines(withoutMessage);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0].text, QStringLiteral("Tarvelo POS test print"));
    EXPECT_TRUE(lines[0].bold);
    EXPECT_EQ(lines[0].size, 24);
    EXPECT_EQ(lines[0].align, ReceiptAlign::center);

    Json empty = test::testPagePayload();
    empty["message"] = "";
    const auto blank = decode(build("test_print", empty));
    EXPECT_EQ(blank.blackDots(), 0) << "an empty message prints an empty line";

    const auto twoLines = decode(build("test_print", test::testPagePayload()));
    EXPECT_GT(twoLines.height, blank.height) << "the bilingual message wraps onto two lines";
    ASSERT_TRUE(twoLines.writePng(rasterSamplePath("test_page.png")));
}

TEST(ThermalReceiptRasterizerTest, SameDocumentGivesTheSameBytes) {
    const Json payload = test::receiptPayload("both");
    EXPECT_EQ(build("receipt", payload).bytes, build("receipt", payload).bytes);
}

TEST(ThermalReceiptRasterizerTest, TallDocumentIsSplitIntoBandsThatStackToTheSamePicture) {
    const Json payload = test::receiptPayload("both", 20);
    const auto whole = decode(build("receipt", payload));
    ThermalReceiptRasterizer::Options bands;
    bands.maxRasterRows = 256;
    const EscPosDocument split = build("receipt", payload, std::nullopt, bands);
    const auto stacked = decode(split);
    ASSERT_EQ(whole.images, 1);
    EXPECT_EQ(stacked.images, (whole.height + 255) / 256);
    EXPECT_EQ(split.rasterImages, stacked.images);
    for (qsizetype i = 0; i + 1 < stacked.imageHeights.size(); ++i)
        EXPECT_EQ(stacked.imageHeights[i], 256);
    EXPECT_EQ(stacked.bitmap, whole.bitmap);
}

TEST(ThermalReceiptRasterizerTest, LogoIsDrawnAfterTheStoreNameOrAtTheTop) {
    QImage logo(100, 50, QImage::Format_RGB32);
    logo.fill(Qt::black);
    const QByteArray logoBytes = pngBytes(logo);
    // 100 × 50 scaled into 164 × 76: factor 1.52, 152 × 76 dots, centred on 576 dots.
    const int left = (576 - 152) / 2 + 4;
    const int right = left + 140;

    Json shown = test::receiptPayload("ar");
    const auto withName = decode(build("receipt", shown, logoBytes));
    const auto withoutLogo = decode(build("receipt", shown));
    EXPECT_EQ(withName.height, withoutLogo.height + 98) << "the logo band is 98 dots";
    const int belowName = firstSolidRow(withName, left, right);
    EXPECT_GT(belowName, 18 + 30) << "the store name comes first";

    Json hidden = shown;
    hidden["receipt_settings"]["show_store_name"] = false;
    const int atTop = firstSolidRow(decode(build("receipt", hidden, logoBytes)), left, right);
    EXPECT_GE(atTop, 18 + 11);
    EXPECT_LT(atTop, belowName);

    // Bytes that are no image: printed without a logo, no failure.
    const auto broken = decode(build("receipt", shown, QByteArray("not an image")));
    EXPECT_EQ(broken.height, withoutLogo.height);
    // Logos belong to receipts only.
    EXPECT_EQ(decode(build("test_print", test::testPagePayload(), logoBytes)).height,
              decode(build("test_print", test::testPagePayload())).height);
}

TEST(ThermalReceiptRasterizerTest, KitchenAndShiftLayoutsPrintEvenWithoutTheirDocument) {
    // A payload without "ticket" or "shift_report" prints the empty layout rather than failing.
    for (const char* type : {"kitchen_ticket", "shift_report"}) {
        EXPECT_GT(build(type, test::testPagePayload()).height, 0) << type;
    }
}

TEST(ThermalReceiptRasterizerTest, TypefacesComeFromFilesWithArabicCoverage) {
    ReceiptFonts::ensureLoaded();
    const QStringList families = ReceiptFonts::families();
    ASSERT_FALSE(families.isEmpty());
    if (!ReceiptFonts::usesThemeTypeface()) {
        EXPECT_TRUE(families.contains(QStringLiteral("Noto Sans Arabic")))
            << families.join(", ").toStdString();
    }
}
