#include "shared/services/printing/runs/print_queue_worker.h"

#include "core/utils/detached_task.h"
#include "shared/services/printing/runs/print_run.h"

namespace tpos {

PrintQueueWorker::PrintQueueWorker(std::shared_ptr<PrintRun> run, std::chrono::milliseconds tick)
    : _run(std::move(run)), _tick(tick) {}

PrintQueueWorker::~PrintQueueWorker() {
    dispose();
}

void PrintQueueWorker::start() {
    if (_timer) return;
    // What a stopped terminal left printing is failed and told at once, whatever its age: no run of
    // this process is sending it. Then the first flush prints what waits.
    std::weak_ptr<PrintQueueWorker> weak = weak_from_this();
    runDetached(QStringLiteral("print_queue.start"), [weak]() -> QCoro::Task<> {
        std::shared_ptr<PrintQueueWorker> self = weak.lock();
        if (!self) co_return;
        co_await self->_run->recoverJobsLeftByAStop();
        co_await self->flush(false);
    });
    removeFinishedInBackground();
    _timer = std::make_unique<QTimer>();
    _timer->setInterval(_tick);
    QObject::connect(_timer.get(), &QTimer::timeout, _timer.get(), [weak] {
        if (auto self = weak.lock()) self->tick();
    });
    _timer->start();
}

void PrintQueueWorker::tick() {
    ++_ticks;
    flushInBackground(_ticks % retryEveryTicks == 0);
    if (_ticks % removeFinishedEveryTicks == 0) removeFinishedInBackground();
}

void PrintQueueWorker::removeFinishedInBackground() {
    std::shared_ptr<PrintRun> run = _run;
    runDetached(QStringLiteral("print_queue.remove_finished"),
                [run]() -> QCoro::Task<> { co_await run->removeFinishedJobs(); });
}

void PrintQueueWorker::flushInBackground(bool retryCertainFailures) {
    std::weak_ptr<PrintQueueWorker> weak = weak_from_this();
    // An error ends this flush only (it is logged); the next tick runs as usual.
    runDetached(QStringLiteral("print_queue.flush"), [weak, retryCertainFailures]() -> QCoro::Task<> {
        std::shared_ptr<PrintQueueWorker> self = weak.lock();
        if (!self) co_return;
        co_await self->flush(retryCertainFailures);
    });
}

QCoro::Task<int> PrintQueueWorker::flush(bool retryCertainFailures, QStringList asked) {
    if (_busy) co_return 0;
    _busy = true;
    std::shared_ptr<PrintRun> run = _run;
    try {
        co_await run->recoverStalePrintingJobs(PrintRun::defaultStaleAfter);
        if (retryCertainFailures) co_await run->retryFailedJobs(false);
    } catch (...) {
        _busy = false;
        throw;
    }
    // Tasks start at once: the run is on the print chain when the call returns, and a flush asked
    // for meanwhile queues its own run behind this one.
    QCoro::Task<int> printing = run->printPendingJobs(std::move(asked));
    _busy = false;
    co_return co_await std::move(printing);
}

QCoro::Task<std::optional<LocalPrintJob>> PrintQueueWorker::printJobNow(QString jobId) {
    std::shared_ptr<PrintRun> run = _run;
    auto flushing = flush(false, {jobId});
    co_await std::move(flushing);
    std::optional<LocalPrintJob> job = co_await run->job(jobId);
    // A run queued behind the one in progress finds the job pending, or finds it finished by that
    // run; a second round covers a job claimed while this one was queued.
    for (int round = 0;
         round < 3 && job &&
         (job->status == LocalPrintJobStatus::pending || job->status == LocalPrintJobStatus::printing);
         ++round) {
        auto printing = run->printPendingJobs({jobId});
        co_await std::move(printing);
        job = co_await run->job(jobId);
    }
    co_return job;
}

void PrintQueueWorker::dispose() {
    if (!_timer) return;
    _timer->stop();
    _timer.reset();
}

const Provider<PrintQueueWorker> printQueueWorkerProvider{
    "printQueueWorker", [](ProviderContainer& container) {
        return std::make_shared<PrintQueueWorker>(container.read(printRunProvider));
    }};

const Provider<AutoPrintQueue> autoPrintQueueProvider{"autoPrintQueue", [](ProviderContainer& container) {
                                                          container.read(printQueueWorkerProvider)->start();
                                                          return std::make_shared<AutoPrintQueue>();
                                                      }};

} // namespace tpos
