#pragma once

#include "core/utils/clock.h"
#include "shared/services/printing/runs/local_print_job.h"

#include <qcorotask.h>

#include <QHash>
#include <memory>
#include <optional>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

namespace tpos {

class OfflineStore;

// Which stored print jobs are in which status, kept in memory so that a print run, the stale
// recovery and the retry of failures read only the jobs in the status they work on, and the print
// queue page only the jobs it shows, never every stored job. A job is only its id, status and times
// here.
class PrintJobIndex {
public:
    struct Facts {
        QString id;
        LocalPrintJobStatus status = LocalPrintJobStatus::pending;
        UtcTime createdAt;
        UtcTime finishedAt; // see PrintJobIndex::finishedAt

        static Facts of(const LocalPrintJob& job);
        // The facts of a stored record, as LocalPrintJob::fromJson would read them, from its text
        // without decoding the payload: the keys a job record writes before and after its payload
        // are read from the two ends of the text; a text of another shape is decoded whole. None for
        // a record without an id or that is no object; throws OfflineStoreFormatError for text that
        // is not JSON.
        static std::optional<Facts> fromStoredText(std::string_view text, UtcTime now);
    };

    void clear();
    void put(const Facts& facts);
    void put(const LocalPrintJob& job) { put(Facts::of(job)); }
    void erase(const QString& id);

    // Ids in the status: pending, printing and failed by creation time, completed and cancelled by
    // the time they finished; oldest first.
    std::vector<QString> ids(LocalPrintJobStatus status) const;
    // Completed and cancelled jobs finished before `cutoff`.
    std::vector<QString> finishedBefore(UtcTime cutoff) const;
    // At most `count` ids of every job, newest made first (ties: the greater id first), skipping the
    // first `from`.
    std::vector<QString> newestFirst(std::size_t from, std::size_t count) const;
    // Ids that start with `prefix` ("reprint:<invoice>:"), in no order.
    std::vector<QString> idsStartingWith(const QString& prefix) const;
    qsizetype size() const { return _facts.size(); }

    // When a job counts as finished: when it completed; a cancelled one when it was last tried or made.
    static UtcTime finishedAt(const LocalPrintJob& job);

private:
    using Entry = std::pair<std::int64_t, QString>; // time in microseconds, id
    struct Kept {
        LocalPrintJobStatus status;
        std::int64_t time; // of its status list
        std::int64_t created;
    };
    static constexpr int statusCount = 5;
    static bool isFinished(LocalPrintJobStatus status);

    QHash<QString, Kept> _facts;
    std::set<Entry> _byStatus[statusCount];
    std::set<Entry> _byCreation;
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
    // At most `count` stored jobs, newest made first, skipping the first `from` (see
    // PrintJobIndex::newestFirst), read afresh; a job removed meanwhile is left out.
    QCoro::Task<std::vector<LocalPrintJob>> newestFirst(std::size_t from, std::size_t count);
    // The stored jobs whose id starts with `prefix`, read afresh, oldest made first.
    QCoro::Task<std::vector<LocalPrintJob>> withIdPrefix(QString prefix);
    // How many jobs are stored.
    QCoro::Task<qsizetype> count();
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
