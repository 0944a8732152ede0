#pragma once

#include "core/utils/clock.h"
#include "shared/services/printing/runs/local_print_job.h"

#include <qcorotask.h>

#include <QHash>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace tpos {

class OfflineStore;

// Which stored print jobs are in which status, kept in memory so that a print run, the stale
// recovery and the retry of failures read only the jobs in the status they work on, never every
// stored job. Finished jobs keep only their id and time here.
class PrintJobIndex {
public:
    void clear();
    void put(const LocalPrintJob& job);
    void erase(const QString& id);

    // Ids in the status: pending, printing and failed by creation time, completed and cancelled by
    // the time they finished; oldest first.
    std::vector<QString> ids(LocalPrintJobStatus status) const;
    // Completed and cancelled jobs finished before `cutoff`.
    std::vector<QString> finishedBefore(UtcTime cutoff) const;
    qsizetype size() const { return _facts.size(); }

    // When a job counts as finished: when it completed; a cancelled one when it was last tried or made.
    static UtcTime finishedAt(const LocalPrintJob& job);

private:
    using Entry = std::pair<std::int64_t, QString>; // time in microseconds, id
    struct Facts {
        LocalPrintJobStatus status;
        std::int64_t time;
    };
    static constexpr int statusCount = 5;
    static bool isFinished(LocalPrintJobStatus status);

    QHash<QString, Facts> _facts;
    std::set<Entry> _byStatus[statusCount];
};

// The collection "print_jobs" with its status index. Every job store over the same offline store
// shares one index, built from the stored records on first use and kept in step with each write
// made through a job store; the printer service and the print run write only through it. A
// record removed behind its back (a store cleared at sign-in) is dropped from the index when met.
class PrintJobStore {
public:
    PrintJobStore(std::shared_ptr<OfflineStore> store, std::shared_ptr<const Clock> clock);

    QCoro::Task<std::optional<LocalPrintJob>> find(QString id);
    QCoro::Task<> put(LocalPrintJob job);
    QCoro::Task<> remove(QString id);
    // The jobs now stored in the status, read afresh, oldest first (see PrintJobIndex::ids).
    QCoro::Task<std::vector<LocalPrintJob>> withStatus(LocalPrintJobStatus status);
    // Removes completed and cancelled jobs that finished before `cutoff`; how many.
    QCoro::Task<int> removeFinishedBefore(UtcTime cutoff);
    // Rebuilds the index from the stored records.
    QCoro::Task<> reload();

private:
    struct Shared;
    static std::shared_ptr<Shared> sharedFor(const std::shared_ptr<OfflineStore>& store);
    QCoro::Task<PrintJobIndex*> index();

    std::shared_ptr<OfflineStore> _store;
    std::shared_ptr<const Clock> _clock;
    std::shared_ptr<Shared> _shared;
};

} // namespace tpos
