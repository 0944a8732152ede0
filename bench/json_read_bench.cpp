#include "core/utils/json_read.h"

#include <benchmark/benchmark.h>

using namespace tpos;

// Reading one product-sized record leniently, the inner loop of every catalogue load.
static void BM_JsonReadRecord(benchmark::State& state) {
    const Json record = Json::parse(R"({"id":"p-1","name_ar":" قهوة ","price_fils":"1250","is_active":"yes",
        "track_inventory":1,"updated_at":"2024-05-01T10:00:00.123456Z"})");
    for (auto _ : state) {
        auto id = JsonRead::text(record, {"id", "product_id"});
        auto name = JsonRead::text(record, {"name_ar", "nameAr", "name"});
        auto price = JsonRead::integer(record, {"price_fils", "priceFils"});
        auto active = JsonRead::boolean(record, {"is_active", "isActive"});
        auto updated = JsonRead::time(record, {"updated_at", "updatedAt"});
        benchmark::DoNotOptimize(id);
        benchmark::DoNotOptimize(name);
        benchmark::DoNotOptimize(price);
        benchmark::DoNotOptimize(active);
        benchmark::DoNotOptimize(updated);
    }
}
BENCHMARK(BM_JsonReadRecord);
