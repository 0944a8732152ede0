#include "core/utils/wait_for.h"
#include "shared/services/printing/esc_pos_raster.h"
#include "shared/services/printing/receipt_layout.h"
#include "shared/services/printing/thermal_receipt_rasterizer.h"

#include <benchmark/benchmark.h>

using namespace tpos;

namespace {

Json item(const char* ar, const char* en, int quantity, const char* unit, const char* total) {
    Json line = Json::object();
    line["name_ar"] = ar;
    line["name_en"] = en;
    line["quantity"] = quantity;
    line["unit_price"] = unit;
    line["total"] = total;
    return line;
}

// A bilingual café receipt of 30 lines at 576 dots (80 mm paper).
Json bilingualReceipt() {
    Json receipt = Json::object();
    receipt["store_name"] = "مقهى تارفيلو";
    receipt["address_ar"] = "الكويت، شارع الخليج";
    receipt["address_en"] = "Kuwait City, Gulf Road";
    receipt["phone"] = "+965 2222 3333";
    receipt["tax_number"] = "TX-100200";
    receipt["queue_number"] = "A-042";
    receipt["created_at"] = "2025-03-01T21:05:00";
    receipt["cashier_name"] = "سارة";
    receipt["service_type"] = "takeaway";
    receipt["currency_code"] = "KWD";
    receipt["payment_method_label"] = "نقدي / Cash";
    Json items = Json::array();
    items.push_back(item("لاتيه", "Latte", 2, "1.250", "2.500"));
    items.push_back(item("كرواسون بالزعتر", "Zaatar croissant", 1, "0.750", "0.750"));
    items.push_back(item("ماء", "Water", 3, "0.150", "0.450"));
    items.push_back(item("قهوة عربية", "Arabic coffee", 1, "0.500", "0.500"));
    items.push_back(item("كيكة التمر", "Date cake", 2, "1.100", "2.200"));
    items.push_back(item("شاي كرك", "Karak tea", 2, "0.300", "0.600"));
    receipt["items"] = items;
    receipt["totals"] = Json::parse(R"({"subtotal":"7.000","discount":"0.000","tax":"0.000","total":"7.000",
        "paid":"10.000","change":"3.000"})");
    receipt["payments"] = Json::parse(R"([{"method":"cash","label":"نقدي / Cash","amount":"7.000"}])");
    Json payload = Json::object();
    payload["receipt"] = receipt;
    payload["receipt_settings"] =
        Json::parse(R"({"language":"both","paper_size":"80mm","header_ar":"أهلاً بكم",
        "header_en":"Welcome","thank_you_ar":"شكراً لزيارتكم","thank_you_en":"Thank you for your visit",
        "footer_en":"www.tarvelo.example","open_cash_drawer":true})");
    return payload;
}

QString words(const QString&, double) {
    return QStringLiteral("فقط سبعة دنانير كويتية لا غير");
}

ThermalReceiptRasterizer rasterizer() {
    ThermalReceiptRasterizer::Options options;
    options.amountInWords = words;
    return ThermalReceiptRasterizer(options);
}

// Paper time of a 250 mm/s, 203 dpi printer for a picture `dots` high.
double printMilliseconds(int dots) {
    return dots / 203.0 * 25.4 / 250.0 * 1000.0;
}

} // namespace

// Drawing, thresholding, packing and framing of one receipt: the work done per print job.
static void BM_ReceiptRaster(benchmark::State& state) {
    const Json payload = bilingualReceipt();
    const auto engine = rasterizer();
    int height = 0;
    qsizetype bytes = 0;
    for (auto _ : state) {
        const EscPosDocument document = tpos::waitFor(engine.buildEscPos("receipt", payload));
        height = document.height;
        bytes = document.bytes.size();
        benchmark::DoNotOptimize(document.bytes.constData());
    }
    const Json settings = payload["receipt_settings"];
    state.counters["lines"] = double(engine.documentLines("receipt", payload, settings).size());
    state.counters["height_dots"] = height;
    state.counters["stream_bytes"] = double(bytes);
}
BENCHMARK(BM_ReceiptRaster)->Unit(benchmark::kMillisecond);

// The physical reference: how long the printer itself needs for the same receipt (no sleeping).
static void BM_ReceiptPrintTime(benchmark::State& state) {
    const Json payload = bilingualReceipt();
    const EscPosDocument document = tpos::waitFor(rasterizer().buildEscPos("receipt", payload));
    double milliseconds = 0;
    for (auto _ : state) {
        milliseconds = printMilliseconds(document.height);
        benchmark::DoNotOptimize(milliseconds);
    }
    state.counters["height_dots"] = document.height;
    state.counters["print_ms"] = milliseconds;
}
BENCHMARK(BM_ReceiptPrintTime);

// The worker's share alone: one integer pass from RGBA pixels to the raster command.
static void BM_RasterPack(benchmark::State& state) {
    const QImage page = rasterizer().renderDocument("receipt", bilingualReceipt());
    for (auto _ : state) {
        const QByteArray raster =
            EscPosRaster::encode(page.constBits(), page.bytesPerLine(), page.width(), page.height());
        benchmark::DoNotOptimize(raster.constData());
    }
    state.counters["pixels"] = double(page.width()) * page.height();
}
BENCHMARK(BM_RasterPack)->Unit(benchmark::kMicrosecond);
