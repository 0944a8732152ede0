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
    // The flag covers the reading of what is due: once the run's jobs wait on their printers' lanes,
    // a flush asked for meanwhile places a run of its own behind them.
    auto placed = std::make_shared<bool>(false);
    PrintRun::DueRun due;
    due.asked = std::move(asked);
    due.retryCertainFailures = retryCertainFailures;
    due.placed = [this, placed] {
        *placed = true;
        _busy = false;
    };
    try {
        auto printing = run->printDueJobs(std::move(due));
        co_return co_await std::move(printing);
    } catch (...) {
        if (!*placed) _busy = false;
        throw;
    }
}

QCoro::Task<std::optional<LocalPrintJob>> PrintQueueWorker::printJobNow(QString jobId) {
    std::shared_ptr<PrintRun> run = _run;
    auto printing = run->printJob(std::move(jobId));
    co_return co_await std::move(printing);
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
