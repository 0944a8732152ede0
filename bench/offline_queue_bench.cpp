#include "bench_queue_entry.h"
#include "core/offline/box_offline_store.h"
#include "core/offline/memory_offline_store.h"
#include "core/offline/offline_database.h"
#include "core/offline/offline_queue.h"
#include "core/sync/sync_queue_service.h"
#include "core/utils/wait_for.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace tpos;

namespace {

constexpr int kUnsent = 200; // entries still to send, whatever the size of the stored queue

// A store holding `total` queue entries, all but kUnsent of them already synced, written the way
// the queue writes them.
std::shared_ptr<MemoryOfflineStore> storedQueue(int total) {
    auto store = std::make_shared<MemoryOfflineStore>();
    const UtcTime start = UtcTime::fromMillis(1714557600000);
    for (int n = 0; n < total; ++n) {
        OfflineQueueEntry entry = benchInvoiceEntry(n, start.addMillis(n));
        entry.status = n < total - kUnsent ? SyncStatus::synced : SyncStatus::pending;
        tpos::waitFor(store->put(OfflineQueue::collection, entry.id, entry.toJson()));
    }
    return store;
}

} // namespace

// Adding one sale's entry to a queue that already holds N entries.
static void BM_Enqueue(benchmark::State& state) {
    auto store = storedQueue(static_cast<int>(state.range(0)));
    OfflineQueue queue{store};
    tpos::waitFor(queue.index()); // opened before timing, as at start-up
    const Json payload = benchInvoicePayload(0);
    int n = 0;
    for (auto _ : state) {
        auto entry =
            tpos::waitFor(queue.enqueue(QStringLiteral("pos_invoice"), QStringLiteral("new-%1").arg(n++),
                                        QStringLiteral("create"), payload));
        benchmark::DoNotOptimize(entry);
    }
}
BENCHMARK(BM_Enqueue)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// Taking the next push batch of 100 from a queue of N entries, most of them synced.
static void BM_PendingBatch(benchmark::State& state) {
    auto store = storedQueue(static_cast<int>(state.range(0)));
    auto queue = std::make_shared<OfflineQueue>(store);
    SyncQueueService service{queue, std::make_shared<SystemClock>()};
    tpos::waitFor(queue->index());
    for (auto _ : state) {
        auto due = tpos::waitFor(service.pending());
        due.resize(std::min<std::size_t>(due.size(), 100));
        benchmark::DoNotOptimize(due);
    }
}
BENCHMARK(BM_PendingBatch)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// Building the queue's index at start-up from N stored entries on real box files, all of them
// accepted by the server but 200: what the first synchronisation of the day waits for.
static void BM_QueueIndexBuild(benchmark::State& state) {
    QTemporaryDir dir;
    MemorySecureStore secure;
    auto store = std::make_shared<BoxOfflineStore>(tpos::waitFor(OfflineDatabase::open(secure, dir.path())));
    const int total = static_cast<int>(state.range(0));
    const UtcTime start = UtcTime::fromMillis(1714557600000);
    for (int n = 0; n < total; ++n) {
        OfflineQueueEntry entry = benchInvoiceEntry(n, start.addMillis(n));
        entry.status = n < total - kUnsent ? SyncStatus::synced : SyncStatus::pending;
        tpos::waitFor(store->put(OfflineQueue::collection, entry.id, entry.toJson()));
    }
    for (auto _ : state) {
        OfflineQueue queue{store};
        tpos::waitFor(queue.reload());
        const OfflineQueueIndex* index = tpos::waitFor(queue.index());
        if (index->size() != total || index->unsynced().size() != static_cast<qsizetype>(kUnsent)) {
            state.SkipWithError("the index does not hold the stored queue");
            break;
        }
    }
}
BENCHMARK(BM_QueueIndexBuild)->Arg(100000)->Unit(benchmark::kMillisecond);
