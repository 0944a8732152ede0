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

namespace {

// The stored texts of `total` accepted sales, as the queue writes them.
std::vector<std::string> acceptedQueueTexts(int total) {
    std::vector<std::string> texts;
    texts.reserve(static_cast<std::size_t>(total));
    const UtcTime start = UtcTime::fromMillis(1714557600000);
    for (int n = 0; n < total; ++n) {
        OfflineQueueEntry entry = benchInvoiceEntry(n, start.addMillis(n));
        entry.status = SyncStatus::synced;
        texts.push_back(entry.toJson().dump());
    }
    return texts;
}

} // namespace

// Reading what the index keeps of one accepted entry from its stored text, on one thread (the start
// reads them on several). Arg 0: the entry read around its payload, then its facts made (the way
// before); Arg 1: the facts read straight from the text.
static void BM_QueueIndexEntryRead(benchmark::State& state) {
    const std::vector<std::string> texts = acceptedQueueTexts(20000);
    const bool straight = state.range(0) == 1;
    std::size_t n = 0;
    for (auto _ : state) {
        const std::string& text = texts[n++ % texts.size()];
        if (straight) {
            auto facts = OfflineQueueIndex::syncedFactsFromText(text);
            benchmark::DoNotOptimize(facts);
        } else {
            auto entry = OfflineQueueEntry::withoutPayloadFromText(text);
            auto facts = OfflineQueueIndex::factsOf(*entry);
            benchmark::DoNotOptimize(facts);
        }
    }
}
BENCHMARK(BM_QueueIndexEntryRead)->Arg(0)->Arg(1)->Unit(benchmark::kNanosecond);

// Putting the index of 100,000 accepted entries together on one thread, as the start's last reader
// does, and letting it go ("ns_per_entry" counts both). Arg 0: from whole entries (put); Arg 1:
// from facts read beforehand on the readers, with room reserved (what the start does).
static void BM_QueueIndexTakeIn(benchmark::State& state) {
    constexpr int total = 100000;
    const bool fromFacts = state.range(0) == 1;
    std::vector<OfflineQueueEntry> entries;
    std::vector<OfflineQueueIndex::Facts> facts;
    for (const std::string& text : acceptedQueueTexts(total)) {
        if (fromFacts)
            facts.push_back(*OfflineQueueIndex::syncedFactsFromText(text));
        else
            entries.push_back(*OfflineQueueEntry::withoutPayloadFromText(text));
    }
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<OfflineQueueIndex::Facts> taken = facts; // moved from below
        state.ResumeTiming();
        {
            OfflineQueueIndex index;
            if (fromFacts) {
                index.reserve(total);
                for (OfflineQueueIndex::Facts& each : taken)
                    index.putSynced(std::move(each));
            } else {
                for (const OfflineQueueEntry& entry : entries)
                    index.put(entry);
            }
            if (index.size() != total) state.SkipWithError("the index does not hold every entry");
        }
    }
    state.counters["ns_per_entry"] =
        benchmark::Counter(static_cast<double>(total) * 1e-9,
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_QueueIndexTakeIn)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);
