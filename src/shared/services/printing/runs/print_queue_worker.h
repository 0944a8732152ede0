#pragma once

#include "core/utils/provider_container.h"
#include "shared/services/printing/runs/local_print_job.h"

#include <qcorotask.h>

#include <QStringList>
#include <QTimer>
#include <chrono>
#include <memory>
#include <optional>

namespace tpos {

class PrintRun;

// Prints automatic jobs while the program runs: once at start, after failing (and announcing) the
// jobs a stopped terminal left printing, then every 2 seconds; every 15th tick (its back-off) its run
// first puts back the automatic jobs whose failure is certain (not a byte left: the printer was off
// or refused the connection), so a printer that was off prints them by itself when it comes back.
// Uncertain failures wait for the cashier. Each run works printer by printer (PrintRun), so a printer
// that stalls holds up none of the others.
// Finished jobs past their retention are removed at start and then hourly.
// Must be owned by a shared pointer (ticks hold it weakly).
class PrintQueueWorker : public std::enable_shared_from_this<PrintQueueWorker> {
public:
    static constexpr std::chrono::milliseconds period{2000};
    static constexpr int retryEveryTicks = 15;
    static constexpr int removeFinishedEveryTicks = 1800;

    // `tick` other than `period` serves tests that cannot wait for the shop's cadence.
    explicit PrintQueueWorker(std::shared_ptr<PrintRun> run, std::chrono::milliseconds tick = period);
    ~PrintQueueWorker();
    PrintQueueWorker(const PrintQueueWorker&) = delete;
    PrintQueueWorker& operator=(const PrintQueueWorker&) = delete;

    // A second start does nothing.
    void start();
    // The jobs completed by the run this flush started; 0 when another flush was still reading what
    // is due. The run prints the automatic jobs and the `asked` ones.
    QCoro::Task<int> flush(bool retryCertainFailures = false, QStringList asked = {});
    // Prints now, for a person waiting on one job (a test page, a retried receipt): on its printer's
    // lane, after what that printer is doing (a run of the worker that holds the job finishes it
    // first), whatever the other printers are doing. The job as stored at the end; none when it is no
    // longer stored.
    QCoro::Task<std::optional<LocalPrintJob>> printJobNow(QString jobId);
    void dispose();

    bool isRunning() const { return _timer != nullptr; }
    int tickCount() const { return _ticks; }

private:
    void flushInBackground(bool retryCertainFailures);
    void removeFinishedInBackground();
    void tick();

    std::shared_ptr<PrintRun> _run;
    std::chrono::milliseconds _tick;
    std::unique_ptr<QTimer> _timer;
    bool _busy = false;
    int _ticks = 0;
};

extern const Provider<PrintQueueWorker> printQueueWorkerProvider;

// No value: reading it starts the worker. The root view reads it, so automatic printing runs from
// the first frame on.
struct AutoPrintQueue {};
extern const Provider<AutoPrintQueue> autoPrintQueueProvider;

} // namespace tpos
