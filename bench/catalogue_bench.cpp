#include "features/catalog/models/pos_catalogue.h"
#include "features/pos/presentation/retail_product_grid.h"
#include "features/register/models/pos_bootstrap.h"

#include <QPixmap>

#include <benchmark/benchmark.h>

using namespace tpos;

namespace {

// A register context as the server sends it: `products` products with two variants each, one
// stock balance per variant, names in Arabic and English, codes, images and categories.
Json catalogueReply(int products) {
    Json reply = Json::object();
    reply["store"] = Json::object({{"id", "s-1"}});
    Json list = Json::array();
    Json balances = Json::array();
    for (int i = 0; i < products; ++i) {
        const std::string n = std::to_string(i);
        Json product = Json::object();
        product["id"] = i + 1;
        product["name"] = "Product " + n;
        product["name_ar"] = "منتج " + n;
        product["name_en"] = "Product " + n;
        product["price"] = "1.250";
        product["category_id"] = std::to_string(i % 40);
        product["sku"] = "SKU-" + n;
        product["barcode"] = std::to_string(6281000000000LL + i);
        product["image_url"] = "https://cdn.example/p/" + n + ".jpg";
        product["track_inventory"] = "yes";
        product["is_active"] = true;
        Json variants = Json::array();
        for (const char* size : {"S", "L"}) {
            const std::string vid = n + "-" + size;
            Json variant = Json::object();
            variant["id"] = vid;
            variant["name"] = size;
            variant["name_ar"] = std::string("مقاس ") + size;
            variant["price_fils"] = 1250 + (size[0] == 'L' ? 500 : 0);
            variant["sku"] = "SKU-" + vid;
            variant["barcode"] = std::to_string(7281000000000LL + i * 2 + (size[0] == 'L'));
            variant["is_active"] = 1;
            variants.push_back(std::move(variant));
            balances.push_back(
                Json::object({{"product_id", i + 1}, {"product_variant_id", vid}, {"quantity", "12"}}));
        }
        product["variants"] = std::move(variants);
        list.push_back(std::move(product));
    }
    reply["products"] = std::move(list);
    reply["stock_balances"] = std::move(balances);
    return reply;
}

} // namespace

// Reading the server's register context into the record: balances merged, variants expanded,
// every row indexed for search.
static void BM_CatalogueLoad(benchmark::State& state) {
    const Json reply = catalogueReply(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        PosBootstrap record = PosBootstrap::fromJson(reply);
        benchmark::DoNotOptimize(record.products.size());
    }
    state.counters["rows"] = static_cast<double>(PosBootstrap::fromJson(reply).products.size());
}
BENCHMARK(BM_CatalogueLoad)->Arg(50000)->Unit(benchmark::kMillisecond);

// One query typed into the search field, answered over the whole catalogue: the rows to show.
static void BM_CatalogueSearch(benchmark::State& state) {
    const PosBootstrap record = PosBootstrap::fromJson(catalogueReply(static_cast<int>(state.range(0))));
    const QString typed = QStringLiteral(" sku-4999 ");
    qsizetype hits = 0;
    for (auto _ : state) {
        const QList<PosProduct> shown = PosCatalogue::search(record.products, CatalogueQuery(typed));
        hits = shown.size();
        benchmark::DoNotOptimize(hits);
    }
    state.counters["rows"] = static_cast<double>(record.products.size());
    state.counters["hits"] = static_cast<double>(hits);
}
BENCHMARK(BM_CatalogueSearch)->Arg(50000)->Unit(benchmark::kMillisecond);

// The same query tested row by row with matchesQuery, for rows that are not one catalogue.
static void BM_CatalogueSearchRowByRow(benchmark::State& state) {
    const PosBootstrap record = PosBootstrap::fromJson(catalogueReply(static_cast<int>(state.range(0))));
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

// One letter typed into the selling screen's search field over the whole catalogue: the grid's
// rows filtered in grid order, the view laid out and its visible page of tiles painted.
static void BM_ProductGridFilter(benchmark::State& state) {
    const PosBootstrap record = PosBootstrap::fromJson(catalogueReply(static_cast<int>(state.range(0))));
    RetailProductModel model;
    model.setCatalogue(record.products, record.categories);
    RetailProductDelegate delegate(PosMode::retailScanner, nullptr);
    RetailProductGridView grid(&model, &delegate);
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
