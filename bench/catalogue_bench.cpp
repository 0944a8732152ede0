#include "bench_catalogue.h"
#include "core/utils/json_list_document.h"
#include "features/catalog/models/pos_catalogue.h"
#include "features/catalog/models/product_grid_filter.h"
#include "features/pos/presentation/product_grid_delegate.h"
#include "features/pos/presentation/product_grid_model.h"
#include "features/pos/presentation/product_grid_view.h"
#include "features/register/models/pos_bootstrap.h"

#include <QPixmap>

#include <optional>

#include <benchmark/benchmark.h>

using namespace tpos;

// Reading the server's register context into the record: balances merged, variants expanded,
// every row indexed for search.
static void BM_CatalogueLoad(benchmark::State& state) {
    const Json reply = benchCatalogueReply(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        PosBootstrap record = PosBootstrap::fromJson(reply);
        benchmark::DoNotOptimize(record.products.size());
    }
    state.counters["rows"] = static_cast<double>(PosBootstrap::fromJson(reply).products.size());
}
BENCHMARK(BM_CatalogueLoad)->Arg(50000)->Unit(benchmark::kMillisecond);

// The stored copy of that context read back, as a start reads it: the text the terminal saved (one
// product row per variant, balances merged into the rows) decoded into the record.
static void BM_StoredCatalogueRead(benchmark::State& state) {
    Json stored = PosBootstrap::fromJson(benchCatalogueReply(static_cast<int>(state.range(0)))).toJson();
    stored["_cached_at"] = "2026-12-15T21:00:00.000Z";
    const std::string text = stored.dump();
    stored = Json();
    qsizetype rows = 0;
    std::optional<PosBootstrap> record;
    for (auto _ : state) {
        record = PosBootstrap::fromDocument(JsonListDocument(text, "products"));
        rows = record->products.size();
        benchmark::DoNotOptimize(rows);
        // A start keeps what it read: letting the record go is not part of the reading.
        state.PauseTiming();
        record.reset();
        state.ResumeTiming();
    }
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["megabytes"] = static_cast<double>(text.size()) / 1e6;
}
BENCHMARK(BM_StoredCatalogueRead)->Arg(50000)->Unit(benchmark::kMillisecond)->UseRealTime();

// One query typed into the search field, answered over the whole catalogue: the rows to show.
static void BM_CatalogueSearch(benchmark::State& state) {
    const PosBootstrap record = PosBootstrap::fromJson(benchCatalogueReply(static_cast<int>(state.range(0))));
    const QString typed = QStringLiteral(" sku-4999 ");
    qsizetype hits = 0;
    for (auto _ : state) {
        const QList<PosProduct> shown = PosCatalogue::search(record.products, CatalogueQuery(typed));
        hits = shown.size();
        benchmark::DoNotOptimize(hits);
    }
    qsizetype read = 0; // rows whose signature lets the query through, so their text is read
    const CatalogueQuery query(typed);
    for (const PosProduct& row : record.products)
        read += row.searchSignature().mayContain(query.signature()) ? 1 : 0;
    state.counters["rows"] = static_cast<double>(record.products.size());
    state.counters["hits"] = static_cast<double>(hits);
    state.counters["read"] = static_cast<double>(read);
}
BENCHMARK(BM_CatalogueSearch)->Arg(50000)->Unit(benchmark::kMillisecond);

// The same query tested row by row with matchesQuery, for rows that are not one catalogue.
static void BM_CatalogueSearchRowByRow(benchmark::State& state) {
    const PosBootstrap record = PosBootstrap::fromJson(benchCatalogueReply(static_cast<int>(state.range(0))));
    const QString typed = QStringLiteral(" sku-4999 ");
    qsizetype hits = 0;
    for (auto _ : state) {
        const CatalogueQuery query(typed);
        hits = 0;
        for (const PosProduct& row : record.products)
            hits += row.matchesQuery(query) ? 1 : 0;
        benchmark::DoNotOptimize(hits);
    }
    state.counters["hits"] = static_cast<double>(hits);
}
BENCHMARK(BM_CatalogueSearchRowByRow)->Arg(50000)->Unit(benchmark::kMillisecond);

// The selling screen's search as a keystroke runs it, before the grid is laid out: the rows of the
// whole catalogue that match, in grid order. A code typed digit by digit shares its first digits with
// nearly every row's codes, so the signatures let most rows through and their texts are read.
static void runProductGridSearch(benchmark::State& state, const QString& typed) {
    const PosBootstrap record = PosBootstrap::fromJson(benchCatalogueReply(static_cast<int>(state.range(0))));
    const ProductGridFilter filter(record.products, record.categories);
    std::size_t hits = 0;
    for (auto _ : state) {
        hits = filter.shown(std::nullopt, typed).size();
        benchmark::DoNotOptimize(hits);
    }
    state.counters["hits"] = static_cast<double>(hits);
}
static void BM_ProductGridSearch(benchmark::State& state) {
    runProductGridSearch(state, QStringLiteral(" sku-4999 "));
}
BENCHMARK(BM_ProductGridSearch)->Arg(50000)->Unit(benchmark::kMillisecond);
static void BM_ProductGridSearchTypedBarcode(benchmark::State& state) {
    runProductGridSearch(state, QStringLiteral("6281000004"));
}
BENCHMARK(BM_ProductGridSearchTypedBarcode)->Arg(50000)->Unit(benchmark::kMillisecond);

// One letter typed into the selling screen's search field over the whole catalogue: the grid's
// rows filtered in grid order, the view laid out and its visible page of tiles painted.
static void BM_ProductGridFilter(benchmark::State& state) {
    const PosBootstrap record = PosBootstrap::fromJson(benchCatalogueReply(static_cast<int>(state.range(0))));
    ProductGridModel model;
    model.setCatalogue(record.products, record.categories);
    ProductGridDelegate delegate(PosMode::retailScanner, nullptr);
    ProductGridView grid(&model, &delegate);
    grid.resize(980, 600);
    grid.show();
    QPixmap page(grid.viewport()->size());
    int typed = 0;
    for (auto _ : state) {
        // Alternate two letters, so every iteration is a new query.
        model.setFilter(std::nullopt, (typed++ % 2) ? QStringLiteral("p") : QStringLiteral("r"));
        grid.doItemsLayout();
        grid.viewport()->render(&page);
        benchmark::DoNotOptimize(model.count());
    }
    state.counters["rows"] = static_cast<double>(model.count());
}
BENCHMARK(BM_ProductGridFilter)->Arg(50000)->Unit(benchmark::kMillisecond);
