#include "core/offline/box_offline_store.h"
#include "core/storage/secure_store.h"
#include "core/utils/wait_for.h"
#include "shared/services/printing/runs/print_queue_worker.h"
#include "shared/services/printing/runs/print_run.h"
#include "shared/services/printing/transport/raw_printer_channel.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace tpos;

namespace {

// A terminal on real box files whose print queue holds N printed receipts and nothing due: what a
// busy shop's queue looks like between two sales.
struct PrintedQueue {
    QTemporaryDir dir;
    MemorySecureStore secure;
    std::shared_ptr<BoxOfflineStore> store;
    std::shared_ptr<PrintQueueWorker> worker;

    explicit PrintedQueue(int jobs) {
        store = std::make_shared<BoxOfflineStore>(tpos::waitFor(OfflineDatabase::open(secure, dir.path())));
        auto clock = std::make_shared<SystemClock>();
        const UtcTime start = clock->now().addSeconds(-jobs);
        Json payload = Json::object();
        payload["receipt"] = Json::object({{"store_name", "Tarvelo"}, {"items", Json::array()}});
        payload["receipt_settings"] = Json::object({{"language", "ar"}});
        payload["printer"] = Json::object({{"id", "p1"}, {"connection_uri", "tcp://127.0.0.1:9"}});
        for (int n = 0; n < jobs; ++n) {
            LocalPrintJob job;
            job.id = QStringLiteral("receipt:inv-%1:p1").arg(n);
            job.invoiceReference = QStringLiteral("inv-%1").arg(n);
            job.printerId = QStringLiteral("p1");
            job.payload = payload;
            job.createdAt = start.addSeconds(n);
            job.status = LocalPrintJobStatus::completed;
            job.attemptCount = 1;
            job.lastAttemptAt = job.createdAt;
            job.completedAt = job.createdAt.addSeconds(1);
            tpos::waitFor(store->put(LocalPrintJob::collection, job.id, job.toJson()));
        }
        tpos::waitFor(store->flush());
        auto run = std::make_shared<PrintRun>(store, std::make_shared<UnavailableRawPrinterChannel>(), clock);
        worker = std::make_shared<PrintQueueWorker>(run);
        // The index is built by the first flush after start-up, not by the ticks measured.
        tpos::waitFor(worker->flush(false));
    }
};

} // namespace

// One tick of the print-queue worker with nothing due over a queue of N printed jobs: the stale
// recovery and a print run that finds nothing pending.
static void BM_PrintWorkerTick(benchmark::State& state) {
    PrintedQueue queue(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        if (tpos::waitFor(queue.worker->flush(false)) != 0) {
            state.SkipWithError("the tick printed something");
            break;
        }
    }
}
BENCHMARK(BM_PrintWorkerTick)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond)->UseRealTime();
