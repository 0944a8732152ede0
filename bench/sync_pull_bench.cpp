#include "bench_catalogue.h"
#include "bench_event_loop.h"
#include "bench_sync_terminal.h"
#include "core/api/api_client.h"
#include "core/errors/app_logger.h"
#include "core/offline/box_offline_store.h"
#include "core/offline/offline_queue.h"
#include "core/storage/secure_store.h"
#include "core/utils/wait_for.h"
#include "features/inventory/data/local_stock_repository.h"
#include "features/register/application/pos_bootstrap_controller.h"
#include "features/register/data/pos_bootstrap_repository.h"
#include "features/register/models/pos_bootstrap.h"
#include "features/sync/data/sync_service.h"
#include "test_backoffice.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>
#include <stdexcept>

using namespace tpos;

namespace {

constexpr int kPulledCatalogueProducts = 50000;

// A price edit of one of the catalogue's products, as the back-office sends a product change: the
// whole product record.
BackofficeJson pulledPriceChange(int n) {
    const int product = static_cast<int>((static_cast<long long>(n) * 7919) % kPulledCatalogueProducts);
    const std::string id = std::to_string(product + 1);
    BackofficeJson payload = BackofficeJson::object();
    payload["id"] = product + 1;
    payload["name"] = "Product " + std::to_string(product);
    payload["name_ar"] = "منتج " + std::to_string(product);
    payload["price_fils"] = 1500 + n % 500;
    payload["category_id"] = std::to_string(product % 40);
    payload["sku"] = "SKU-" + std::to_string(product);
    payload["barcode"] = std::to_string(6281000000000LL + product);
    payload["is_active"] = true;
    BackofficeJson change = BackofficeJson::object();
    change["entity_type"] = "product";
    change["entity_id"] = id;
    change["payload"] = std::move(payload);
    return change;
}

// A terminal on real box files whose cached register context holds 50,000 products (100,000
// sellable rows), and a back-office on 127.0.0.1, on a thread of its own, that hands out N price
// changes from cursor 0.
struct CataloguePull {
    QTemporaryDir dir;
    MemorySecureStore secure;
    std::unique_ptr<BenchBackofficeOnThread> backoffice;
    std::shared_ptr<BoxOfflineStore> store;
    std::shared_ptr<SyncService> sync;

    explicit CataloguePull(int changes) {
        store = std::make_shared<BoxOfflineStore>(tpos::waitFor(OfflineDatabase::open(secure, dir.path())));
        Json context = PosBootstrap::fromJson(benchCatalogueReply(kPulledCatalogueProducts)).toJson();
        context["device"] = Json::object({{"id", "7"}, {"code", "pos-bench"}});
        context["register"] = Json::object({{"id", "3"}, {"code", "REG-1"}});
        context["_cached_at"] = "2026-12-14T10:00:00.000Z";
        tpos::waitFor(store->put(QStringLiteral("bootstrap"), QStringLiteral("active"), std::move(context)));
        tpos::waitFor(store->flush());

        backoffice = std::make_unique<BenchBackofficeOnThread>([changes](TestBackoffice& server) {
            for (int n = 0; n < changes; ++n)
                server.state().changes.push_back(pulledPriceChange(n));
        });
        auto clock = std::make_shared<SystemClock>();
        sync = benchSyncService(backoffice->api, store, std::make_shared<OfflineQueue>(store, uuidV4, clock),
                                clock);
    }

    void clearServerRequests() {
        backoffice->thread->run([](TestBackoffice& server) { server.clearRequests(); });
    }
};

} // namespace

// One synchronisation run that pulls N product changes into a register context of 50,000 products
// on the encrypted box store (nothing to push). Reported: the time per change, and the longest
// time the UI thread went without turning its event loop during the run and until a compaction it
// left under way has landed ("stall_ms", the worst of all iterations; that wait is not timed).
static void BM_SyncPullProducts(benchmark::State& state) {
    AppLogger::setSink([](const QString&) {});
    const int changes = static_cast<int>(state.range(0));
    CataloguePull terminal(changes);
    BenchStallMeter stalls;
    double longest = 0;
    int compactions = 0;
    for (auto _ : state) {
        state.PauseTiming();
        tpos::waitFor(terminal.store->setMetadata(QStringLiteral("sync_cursor"), "0"));
        terminal.clearServerRequests();
        stalls.reset();
        stalls.start();
        state.ResumeTiming();
        const SyncResult result = tpos::waitFor(terminal.sync->synchronize(false));
        state.PauseTiming();
        // The pull leaves the entities box due for a compaction, copied by a worker: its end, on
        // this thread, counts towards the stall too.
        if (terminal.store->database().entities().compacting()) ++compactions;
        benchTurnEventLoopUntil([&] { return !terminal.store->database().entities().compacting(); });
        stalls.stop();
        longest = std::max(longest, stalls.longest());
        if (result.pulled != changes || result.failed != 0) {
            state.SkipWithError("the run did not pull every change");
            break;
        }
        state.ResumeTiming();
    }
    state.counters["per_change"] = benchmark::Counter(changes, benchmark::Counter::kIsIterationInvariantRate |
                                                                   benchmark::Counter::kInvert);
    state.counters["stall_ms"] = longest;
    state.counters["compactions"] = compactions; // runs that ended with one under way
    AppLogger::setSink(nullptr);
}
BENCHMARK(BM_SyncPullProducts)->Arg(20)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();

namespace {

// A signed-in terminal on real box files, its register context of 50,000 products loaded from the
// test back-office on 127.0.0.1 (a thread of its own) and published to the screens, as a selling
// screen holds it while the periodic synchronisation runs (its stock balances seeded from it, as the
// terminal's repository does after storing a context); the back-office then hands out one price
// change.
struct PulledPriceTerminal {
    QTemporaryDir dir;
    MemorySecureStore secure;
    std::unique_ptr<BenchBackofficeOnThread> backoffice;
    std::shared_ptr<BoxOfflineStore> store;
    std::shared_ptr<SyncService> sync;
    std::shared_ptr<PosBootstrapController> controller;

    PulledPriceTerminal() {
        store = std::make_shared<BoxOfflineStore>(tpos::waitFor(OfflineDatabase::open(secure, dir.path())));
        backoffice = std::make_unique<BenchBackofficeOnThread>([](TestBackoffice& server) {
            server.seedDemoStore();
            const Json reply = benchCatalogueReply(kPulledCatalogueProducts);
            for (const Json& product : reply["products"])
                server.state().products.push_back(BackofficeJson::parse(product.dump()));
            server.state().changes.push_back(pulledPriceChange(1));
        });
        const std::shared_ptr<ApiClient> api = backoffice->api;
        auto clock = std::make_shared<SystemClock>();
        auto queue = std::make_shared<OfflineQueue>(store, uuidV4, clock);
        // As the terminal wires it: a stored context seeds the stock balances it has none of yet.
        auto stock = std::make_shared<LocalStockRepository>(store, clock);
        PosBootstrapRepository::Hooks hooks;
        hooks.seedStock = [stock](PosBootstrap record) -> QCoro::Task<> {
            auto seeding = stock->initializeFromBootstrap(record.products);
            co_await std::move(seeding);
        };
        auto repository =
            std::make_shared<PosBootstrapRepository>(api, store, queue, clock, uuidV4, std::move(hooks));
        controller = std::make_shared<PosBootstrapController>(repository, clock, [] { return true; });
        tpos::waitFor(controller->build());
        if (!controller->current() || controller->current()->products.size() < kPulledCatalogueProducts)
            throw std::runtime_error("the register context did not load");

        sync = benchSyncService(api, store, queue, clock);
    }
};

} // namespace

// What a selling screen's periodic synchronisation does when the back-office changed one price: the
// run pulls the change, then the register context the screens watch is reloaded and published.
// Reported: the time from the run's start to the new context published, and the longest time the
// UI thread went without turning its event loop meanwhile ("stall_ms", the worst of all iterations,
// until a compaction left under way has landed), and the most processor time the UI thread used
// within one such gap ("stall_busy_ms": its own work, without the waits for a processor of a loaded
// machine).
// With TPOS_RELOAD_TRACE set, the log's lines and every stall of 10 ms or more are written to the
// error output with their time since the run's start, to see which step a stall belongs to.
static QElapsedTimer reloadTraceClock;
static void BM_PeriodicSyncAfterPull(benchmark::State& state) {
    const bool traced = qEnvironmentVariableIsSet("TPOS_RELOAD_TRACE");
    if (traced)
        AppLogger::setSink([](const QString& line) {
            if (reloadTraceClock.isValid())
                std::fprintf(stderr, "%8.1f ms %s\n", reloadTraceClock.nsecsElapsed() / 1e6,
                             line.toUtf8().constData());
        });
    else
        AppLogger::setSink([](const QString&) {});
    PulledPriceTerminal terminal;
    BenchStallMeter stalls;
    if (traced)
        stalls.reportGapsOver(10, [](double endMs, double gapMs, double busyMs) {
            // With the monotonic clock's time, to find the stall in a profile recorded on that clock
            // (perf record -k CLOCK_MONOTONIC).
            timespec now{};
            clock_gettime(CLOCK_MONOTONIC, &now);
            std::fprintf(stderr, "%8.1f ms stall of %.1f ms (UI thread busy %.1f ms) ending at %ld.%06ld\n",
                         endMs, gapMs, busyMs, static_cast<long>(now.tv_sec), now.tv_nsec / 1000);
        });
    double longest = 0;
    double longestBusy = 0;
    for (auto _ : state) {
        state.PauseTiming();
        tpos::waitFor(terminal.store->setMetadata(QStringLiteral("sync_cursor"), "0"));
        stalls.reset();
        reloadTraceClock.start();
        stalls.start();
        state.ResumeTiming();
        const SyncResult result = tpos::waitFor(terminal.sync->synchronize(false));
        if (result.pulled > 0) tpos::waitFor(terminal.controller->refreshFromLocal());
        state.PauseTiming();
        benchTurnEventLoopUntil([&] { return !terminal.store->database().entities().compacting(); });
        stalls.stop();
        reloadTraceClock.invalidate();
        longest = std::max(longest, stalls.longest());
        longestBusy = std::max(longestBusy, stalls.longestBusy());
        if (result.pulled != 1 || result.failed != 0) {
            state.SkipWithError("the run did not pull the change");
            break;
        }
        state.ResumeTiming();
    }
    state.counters["stall_ms"] = longest;
    state.counters["stall_busy_ms"] = longestBusy;
    AppLogger::setSink(nullptr);
}
BENCHMARK(BM_PeriodicSyncAfterPull)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
