#include "core/utils/wait_for.h"
#include "shared/services/printing/layouts/receipt_layout.h"
#include "shared/services/printing/rendering/esc_pos_raster.h"
#include "shared/services/printing/rendering/thermal_receipt_rasterizer.h"
// Header-only sample payloads shared with the tests.
#include "../tests/support/sample_print_payloads.h"

#include <benchmark/benchmark.h>

using namespace tpos;

namespace {

// The same bilingual café receipt the layout tests print, grown to 30 lines at 576 dots (80 mm):
// six items and the amount in words.
Json bilingualReceipt() {
    Json payload = test::receiptPayload("both", 3);
    payload["receipt_settings"]["open_cash_drawer"] = true;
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
