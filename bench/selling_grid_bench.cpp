#include "bench_catalogue.h"
#include "features/pos/presentation/product_grid_delegate.h"
#include "features/pos/presentation/product_grid_model.h"
#include "features/pos/presentation/product_grid_view.h"
#include "features/register/models/pos_bootstrap.h"

#include <QPixmap>

#include <benchmark/benchmark.h>

using namespace tpos;

// A new register context published to a selling screen that shows the whole catalogue (after a
// synchronisation pulled a change): the grid takes the new rows, keeps its filter, lays itself out
// and paints its visible page of tiles. All of it runs on the UI thread, so the time is the stall a
// cashier feels.
static void BM_ProductGridPublish(benchmark::State& state) {
    const PosBootstrap record = PosBootstrap::fromJson(benchCatalogueReply(static_cast<int>(state.range(0))));
    ProductGridModel model;
    model.setCatalogue(record.products, record.categories);
    ProductGridDelegate delegate(PosMode::retailScanner, nullptr);
    ProductGridView grid(&model, &delegate);
    grid.resize(980, 600);
    grid.show();
    QPixmap page(grid.viewport()->size());
    for (auto _ : state) {
        model.setCatalogue(record.products, record.categories);
        model.setFilter(std::nullopt, QString());
        grid.doItemsLayout();
        grid.viewport()->render(&page);
        benchmark::DoNotOptimize(model.count());
    }
    state.counters["rows"] = static_cast<double>(model.count());
}
BENCHMARK(BM_ProductGridPublish)->Arg(50000)->Unit(benchmark::kMillisecond)->UseRealTime();
