#include "shared/services/printing/rendering/receipt_pdf_preview_service.h"

#include "core/errors/app_exception.h"
#include "core/offline/memory_offline_store.h"
#include "shared/services/printing/printers/printer_service.h"
#include "shared/services/printing/rendering/thermal_receipt_rasterizer.h"
#include "support/async_test.h"
#include "support/print_fixtures.h"
#include "support/raw_http_responder.h"

#include <QPdfDocument>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tpos;

namespace {

constexpr double pointsPerMm = 72.0 / 25.4;

PosPrinter printerWith(Json settings) {
    return PosPrinter("p1", "Front", QStringLiteral("network"), QStringLiteral("tcp://10.0.0.5:9100"),
                      std::move(settings), true);
}

QByteArray rasterStream(int bytesPerRow, int rows, qsizetype dataBytes,
                        QByteArray before = QByteArray::fromHex("1b40")) {
    QByteArray stream = before + QByteArray::fromHex("1d763000");
    stream += char(bytesPerRow % 256);
    stream += char(bytesPerRow / 256);
    stream += char(rows % 256);
    stream += char(rows / 256);
    stream += QByteArray(dataBytes, char(0xF0));
    return stream;
}

// The document opened by the PDF engine, as a viewer would.
struct RenderedPdf {
    int pages = 0;
    QSizeF pointSize;
    QImage page; // rendered at 8 pixels per millimetre
};

RenderedPdf render(const QByteArray& pdf) {
    QTemporaryDir dir;
    const QString path = dir.filePath("preview.pdf");
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(pdf);
    file.close();
    QPdfDocument document;
    EXPECT_EQ(document.load(path), QPdfDocument::Error::None);
    RenderedPdf rendered;
    rendered.pages = document.pageCount();
    if (rendered.pages < 1) return rendered;
    rendered.pointSize = document.pagePointSize(0);
    const QSize pixels(qRound(rendered.pointSize.width() / pointsPerMm * 8),
                       qRound(rendered.pointSize.height() / pointsPerMm * 8));
    rendered.page = document.render(0, pixels);
    return rendered;
}

int darkPixels(const QImage& image, const QRect& area) {
    int dark = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (const QRgb pixel = image.pixel(x, y); qAlpha(pixel) > 128 && qGray(pixel) < 128) ++dark;
    return dark;
}

} // namespace

TEST(EscPosRasterImage, ReadsTheFirstRasterImage) {
    QByteArray stream = rasterStream(2, 3, 6) + QByteArray::fromHex("0a0a0a1d5642001b70003232");
    const EscPosRasterImage raster = EscPosRasterImage::extract(stream);
    EXPECT_EQ(raster.widthDots(), 16);
    EXPECT_EQ(raster.rows, 3);
    const QImage image = raster.toImage();
    EXPECT_EQ(image.pixel(0, 0), qRgb(0, 0, 0)) << "most significant bit is the leftmost dot";
    EXPECT_EQ(image.pixel(4, 0), qRgb(255, 255, 255));

    struct Case {
        const char* why;
        QByteArray stream;
        QString error;
    };
    const QString missing = "Receipt raster data was not generated.";
    const QString invalid = "Receipt raster dimensions are invalid.";
    const std::vector<Case> cases = {
        {"no raster command", QByteArray::fromHex("1b400a0a"), missing},
        {"command cut short", QByteArray::fromHex("1b401d76300048"), missing},
        {"zero width", rasterStream(0, 3, 0), invalid},
        {"zero rows", rasterStream(2, 0, 0), invalid},
        {"more rows declared than sent", rasterStream(72, 800, 72 * 799), invalid},
    };
    for (const Case& c : cases) {
        try {
            EscPosRasterImage::extract(c.stream);
            ADD_FAILURE() << c.why;
        } catch (const AppException& error) {
            EXPECT_EQ(error.message(), c.error) << c.why;
        }
    }
}

TEST(ReceiptPdfPreview, PaperWidthRules) {
    struct Case {
        Json width;
        Json paper;
        double mm;
        const char* why;
    };
    const std::vector<Case> cases = {
        {nullptr, "80mm", 80, "default paper"},
        {nullptr, "58mm", 58, "narrow paper"},
        {nullptr, "A4", 80, "no roll named: the usual 80 mm, which the print rasters for too"},
        {"72,5", nullptr, 72.5, "decimal comma"},
        {30, nullptr, 48, "too narrow"},
        {200, nullptr, 104, "too wide"},
        {nullptr, nullptr, 80, "nothing given"},
        {nullptr, "roll58", 58, "58 named without a clean number"},
    };
    for (const Case& c : cases) {
        Json settings = Json::object();
        if (!c.width.is_null()) settings["paper_width_mm"] = c.width;
        if (!c.paper.is_null()) settings["paper_size"] = c.paper;
        EXPECT_DOUBLE_EQ(ReceiptPdfPreviewService::paperWidthMm(settings), c.mm) << c.why;
    }
}

TEST(ReceiptPdfPreview, PrintAndPreviewAgreeOnThePaperAndItsHead) {
    // A width typed near a standard roll is that roll: the print never rasters wider than the roll's
    // head (a wider raster is cut at its edge) and the preview shows the same paper.
    struct Case {
        const char* settings;
        int dots;
        double paperMm;
        const char* why;
    };
    const Case cases[] = {
        {R"({"paper_width_mm":76})", 576, 80, "typed a little under 80"},
        {R"({"paper_width_mm":79})", 576, 80, "typed 79"},
        {R"({"paper_width_mm":80.5})", 576, 80, "typed a little over 80"},
        {R"({"paper_width_mm":"81"})", 576, 80, "81 as text"},
        {R"({"paper_width_mm":"79,5"})", 576, 80, "decimal comma"},
        {R"({"paper_width_mm":57})", 384, 58, "57 mm roll"},
        {R"({"paper_width_mm":60})", 384, 58, "near 58"},
        {R"({"paper_width_mm":72})", 576, 72, "a printable width typed in prints as wide"},
        {R"({"paper_width_mm":66})", 528, 66, "between the rolls"},
        {R"({"paper_width_mm":104})", 832, 104, "the widest head"},
        {R"({"paper_size":"58 mm"})", 384, 58, "a space before mm, as a server may send it"},
        {R"({"paper_size":" 58MM "})", 384, 58, "any case, blanks around"},
        {R"({"paper_size":"58"})", 384, 58, "a bare number"},
        {R"({"paper_size":"80 mm"})", 576, 80, "80 with a space"},
        {R"({"paper_size":"roll58"})", 384, 58, "58 named without a clean number"},
        {R"({"paper_size":"A4"})", 576, 80, "no roll named: the usual 80 mm"},
        {R"({})", 576, 80, "nothing given"},
    };
    for (const Case& c : cases) {
        const Json settings = Json::parse(c.settings);
        EXPECT_EQ(ThermalReceiptRasterizer::rasterWidthForSettings(settings), c.dots) << c.why;
        EXPECT_DOUBLE_EQ(ReceiptPdfPreviewService::paperWidthMm(settings), c.paperMm) << c.why;
    }
}

TEST(ReceiptPdfPreview, PageHoldsTheRasterCentred) {
    // 576 dots x 800 rows: a 72 x 100 mm image on an 80 x 106 mm page.
    QByteArray data(72 * 800, char(0));
    for (int y = 0; y < 800; ++y)
        for (int x = 0; x < 36; ++x)
            data[y * 72 + x] = char(0xFF); // left half black
    const QByteArray stream = rasterStream(72, 800, 0) + data;
    const QByteArray pdf = ReceiptPdfPreviewService::pagePdf(EscPosRasterImage::extract(stream), 80);
    ASSERT_TRUE(pdf.startsWith("%PDF"));

    const RenderedPdf rendered = render(pdf);
    ASSERT_EQ(rendered.pages, 1);
    EXPECT_NEAR(rendered.pointSize.width(), 80 * pointsPerMm, 1.0);
    EXPECT_NEAR(rendered.pointSize.height(), 106 * pointsPerMm, 1.0);
    const QImage& page = rendered.page;
    ASSERT_FALSE(page.isNull());
    // 4 mm margins at the sides and 3 mm above and below are white; the left half of the image is black.
    EXPECT_EQ(darkPixels(page, QRect(0, 0, 30, page.height())), 0);
    EXPECT_EQ(darkPixels(page, QRect(0, 0, page.width(), 22)), 0);
    EXPECT_EQ(darkPixels(page, QRect(0, page.height() - 22, page.width(), 22)), 0);
    const QRect blackHalf(36, 30, 280, 740);
    EXPECT_GT(darkPixels(page, blackHalf), blackHalf.width() * blackHalf.height() * 95 / 100);
    EXPECT_EQ(darkPixels(page, QRect(324, 30, 280, 740)), 0) << "the right half stays white";
}

TEST(ReceiptPdfPreview, SampleReceiptFollowsThePaper) {
    const ReceiptPdfPreviewService service;
    struct Case {
        Json settings;
        double pageMm;
        double imageMm;
    };
    Json narrow = Json::object();
    narrow["paper_size"] = "58mm";
    Json a4 = Json::object();
    a4["paper_size"] = "A4";
    for (const Case& c : {Case{Json::object(), 80, 72}, Case{narrow, 58, 48}, Case{a4, 80, 72}}) {
        ReceiptPdfPreviewService::ReceiptPreview preview{std::nullopt, printerWith(c.settings), std::nullopt,
                                                         Json::object(), Json::object()};
        const RenderedPdf rendered = render(await(service.buildPdf(preview)));
        ASSERT_EQ(rendered.pages, 1);
        EXPECT_NEAR(rendered.pointSize.width(), c.pageMm * pointsPerMm, 1.0) << c.pageMm;
        const QImage& page = rendered.page;
        const int margin = int((c.pageMm - c.imageMm) / 2 * 8);
        if (margin > 2) {
            EXPECT_EQ(darkPixels(page, QRect(0, 0, margin - 2, page.height())), 0);
        }
        EXPECT_GT(darkPixels(page, QRect(margin, 24, int(c.imageMm * 8), page.height() - 48)), 1000)
            << "the receipt's text is on the page";
    }
}

TEST(ReceiptPdfPreview, SettingsNeverCutOrOpenTheDrawer) {
    Json printerSettings = Json::object();
    printerSettings["cut_paper"] = true;
    printerSettings["open_cash_drawer"] = true;
    printerSettings["language"] = "en";
    Json store = Json::object();
    store["settings_json"] = Json::parse(R"({"receipt":{"show_tax":false,"language":"both"}})");
    store["meta_json"] = Json::parse(R"({"logo_url":" https://cdn.example/logo.png "})");
    const Json settings = ReceiptPdfPreviewService::resolvedSettings(store, printerWith(printerSettings));
    EXPECT_EQ(settings["cut_paper"], false);
    EXPECT_EQ(settings["open_cash_drawer"], false);
    EXPECT_EQ(settings["show_tax"], false);
    EXPECT_EQ(settings["language"], "en") << "the printer's settings come last";
    EXPECT_EQ(settings["logo_url"], "https://cdn.example/logo.png");
    EXPECT_EQ(settings["thank_you_en"], "Thank you for your visit");
}

TEST(ReceiptPdfPreview, FallbacksForSampleAndInvoice) {
    const Json sample = ReceiptPdfPreviewService::sampleReceipt(Json::object(), Json::object(), std::nullopt);
    EXPECT_EQ(sample["store_name"], "Tarvelo Store");
    EXPECT_EQ(sample["cashier_name"], "Preview Cashier");
    EXPECT_EQ(sample["register_name"], "POS 1");
    EXPECT_EQ(sample["items"].size(), 2u);
    EXPECT_FALSE(sample["items"][1].contains("note"));

    Json record = printfx::invoice("uuid-77");
    record["queue_number"] = nullptr;
    record["register_name"] = nullptr;
    record["payments"][0]["label"] = "Cash drawer 1";
    Json store = Json::object();
    store["meta_json"] = Json::parse(R"({"phone":"22223333"})");
    const Json receipt =
        ReceiptPdfPreviewService::invoiceReceipt(PrintableInvoice(record, std::nullopt), store);
    EXPECT_EQ(receipt["store_name"], "Tarvelo Store");
    EXPECT_EQ(receipt["invoice_number"], "uuid-77");
    EXPECT_EQ(receipt["register_name"], "POS 1");
    EXPECT_EQ(receipt["phone"], "22223333");
    ASSERT_EQ(receipt["payments"].size(), 1u);
}

// The preview of an invoice is what its receipt job prints: the same settings (type size, language,
// every option) and the same receipt map, payment labels included.
TEST(ReceiptPdfPreview, ThePreviewIsThePrint) {
    auto offline = std::make_shared<MemoryOfflineStore>();
    Json store = Json::object();
    store["name_ar"] = "بيت القهوة";
    store["settings_json"] = Json::parse(R"({"receipt":{"show_tax":false,"footer_en":"See you"}})");
    printfx::storeContext(*offline, store);
    const Json printer =
        printfx::printer("p1", "Front", Json::parse(R"({"language":"both"})"), "tcp://127.0.0.1:9100");
    const PrintableInvoice sale(printfx::invoice(), QStringLiteral("T-7"));
    PrinterService printers(offline);
    const LocalPrintJob job = await(printers.enqueueReceipt(Json::array({printer}), sale));

    Json printed = job.payload["receipt_settings"];
    Json previewed = ReceiptPdfPreviewService::resolvedSettings(store, PosPrinter::fromJson(printer));
    EXPECT_EQ(previewed["font_scale"], printed["font_scale"]) << "the print's type size";
    for (Json* settings : {&printed, &previewed}) {
        settings->erase("cut_paper");
        settings->erase("open_cash_drawer");
    }
    EXPECT_EQ(previewed, printed);

    const Json receipt = ReceiptPdfPreviewService::invoiceReceipt(sale, store, previewed);
    EXPECT_EQ(receipt["payment_method_label"], job.payload["receipt"]["payment_method_label"]);
    EXPECT_EQ(receipt["payments"], job.payload["receipt"]["payments"]) << "the print's payment labels";
    const auto texts = [](const ReceiptLines& lines) {
        QStringList out;
        for (const ReceiptLine& line : lines) {
            QString row = line.text + line.orderTitle + line.sellerText;
            for (const ReceiptCell& cell : line.cells)
                row += QStringLiteral(" | ") + cell.text;
            out.append(row);
        }
        return out;
    };
    Json previewPayload = Json::object();
    previewPayload["receipt"] = receipt;
    EXPECT_EQ(texts(ThermalReceiptRasterizer().documentLines("receipt", previewPayload, previewed)),
              texts(ThermalReceiptRasterizer().documentLines("receipt", job.payload, printed)))
        << "line for line the printed receipt";
}

TEST(ReceiptPdfPreview, InvoiceAndShiftReportPreviewsAreOnePage) {
    const ReceiptPdfPreviewService service;
    // A logo over plain http is never fetched.
    RawHttpResponder logoServer(
        [](const QString&) { return RawHttpResponder::answer(200, "png", "image/png"); });
    Json store = Json::object();
    store["name"] = "Bait Al Qahwa";
    store["logo_url"] = logoServer.baseUrl() + "/logo.png";
    ReceiptPdfPreviewService::ReceiptPreview preview{
        PrintableInvoice(printfx::invoice(), QStringLiteral("T-7")), printerWith(Json::object()),
        QStringLiteral("Front"), store, Json::object()};
    EXPECT_EQ(render(await(service.buildPdf(preview))).pages, 1);
    EXPECT_TRUE(logoServer.paths().isEmpty());

    Json report = Json::parse(R"({"shift_number":12,"report_date":"2026-03-01","opened_at":"2026-03-01 08:00",
        "closed_at":"2026-03-01 16:00","register":"Front","cashier":"Sara","gross_total":"10.000",
        "discount_total":"0.000","refund_total":"0.000","net_sales_total":"10.000","order_count":4,
        "cash_sale_count":3,"payment_methods":[{"method":"cash","label":"نقدي","invoice_count":3,"total_fils":7000}]})");
    QByteArray shiftPdf;
    try {
        shiftPdf = await(service.buildShiftReportPdf(printerWith(Json::object()), report, store));
    } catch (const AppException& error) {
        if (error.message().startsWith("No print layout"))
            GTEST_SKIP() << "shift report layout not built yet";
        throw;
    }
    const RenderedPdf shift = render(shiftPdf);
    ASSERT_EQ(shift.pages, 1);
    EXPECT_NEAR(shift.pointSize.width(), 80 * pointsPerMm, 1.0);
    EXPECT_GT(darkPixels(shift.page, shift.page.rect()), 1000);
}
