#include "bench_queue_entry.h"
#include "bench_sync_terminal.h"
#include "core/errors/app_logger.h"
#include "core/offline/box_offline_store.h"
#include "core/offline/offline_queue.h"
#include "core/storage/secure_store.h"
#include "core/sync/sync_queue_service.h"
#include "core/utils/wait_for.h"
#include "features/sync/data/sync_service.h"
#include "test_backoffice.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <stdexcept>

using namespace tpos;

namespace {

// Entries the run must leave alone whatever the size of the queue: retries exhausted, or failed
// and not due again yet.
constexpr int kBlocked = 10;
constexpr int kNotDue = 10;

// A signed-in terminal on real box files whose queue holds N entries, all synced but a few that
// are blocked or not due, and the test back-office on 127.0.0.1 with nothing new to hand out.
struct IdleTerminal {
    QTemporaryDir dir;
    MemorySecureStore secure;
    TestBackoffice backoffice;
    std::shared_ptr<BoxOfflineStore> store;
    std::shared_ptr<OfflineQueue> queue;
    std::shared_ptr<SyncService> sync;

    explicit IdleTerminal(int entries) {
        store = std::make_shared<BoxOfflineStore>(tpos::waitFor(OfflineDatabase::open(secure, dir.path())));
        auto clock = std::make_shared<SystemClock>();
        const UtcTime now = clock->now();
        const UtcTime start = now.addMillis(-static_cast<std::int64_t>(entries) * 1000);
        for (int n = 0; n < entries; ++n) {
            OfflineQueueEntry entry =
                benchInvoiceEntry(n, start.addMillis(static_cast<std::int64_t>(n) * 1000));
            entry.status = SyncStatus::synced;
            if (n < kBlocked) {
                entry.status = SyncStatus::blocked;
                entry.attempts = SyncQueueService::retryLimit;
                entry.blockedReason = SyncQueueService::retryLimitReason;
                entry.errorMessage = QStringLiteral("invalid_payload");
            } else if (n < kBlocked + kNotDue) {
                entry.status = SyncStatus::failed;
                entry.attempts = 3;
                entry.nextAttemptAt = now.addMillis(24LL * 3600 * 1000);
                entry.errorMessage = QStringLiteral("invalid_payload");
            }
            tpos::waitFor(store->put(OfflineQueue::collection, entry.id, entry.toJson()));
        }
        tpos::waitFor(store->flush());

        if (backoffice.listen(0) == 0) throw std::runtime_error("the test back-office cannot listen");
        queue = std::make_shared<OfflineQueue>(store, uuidV4, clock);
        tpos::waitFor(queue->index()); // built at start-up, not by the first run
        sync = benchSyncService(benchSignedInApi(backoffice.baseUrl(), backoffice.issueToken()), store, queue,
                                clock);
        // The first request after the seeding pays for the heap it left behind (about 0.2 s at
        // 100,000 entries, once): a terminal in service has made requests before its idle runs.
        tpos::waitFor(sync->synchronize(false));
    }
};

} // namespace

// One synchronisation run with nothing to push and an empty pull, on a terminal whose queue holds
// N entries: finding nothing due, the pull over loopback HTTP, and the run's stamps in the boxes.
static void BM_SyncIdleRun(benchmark::State& state) {
    // Each request logs two lines to standard output, the benchmark's own report stream: the lines
    // are still built, only not printed.
    AppLogger::setSink([](const QString&) {});
    IdleTerminal terminal(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const SyncResult result = tpos::waitFor(terminal.sync->synchronize(false));
        if (result.pushed != 0 || result.failed != 0) {
            state.SkipWithError("the run pushed or failed");
            break;
        }
        terminal.backoffice.clearRequests(); // the back-office keeps every request otherwise
    }
    AppLogger::setSink(nullptr);
}
BENCHMARK(BM_SyncIdleRun)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond)->UseRealTime();
