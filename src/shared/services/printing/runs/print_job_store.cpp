#include "shared/services/printing/runs/print_job_store.h"

#include "core/offline/offline_store.h"
#include "core/utils/serial_chain.h"

#include <algorithm>
#include <functional>

namespace tpos {

// ---- Index ----

bool PrintJobIndex::isFinished(LocalPrintJobStatus status) {
    return status == LocalPrintJobStatus::completed || status == LocalPrintJobStatus::cancelled;
}

UtcTime PrintJobIndex::finishedAt(const LocalPrintJob& job) {
    if (job.status == LocalPrintJobStatus::completed && job.completedAt) return *job.completedAt;
    return job.lastAttemptAt.value_or(job.createdAt);
}

void PrintJobIndex::clear() {
    _facts.clear();
    for (auto& entries : _byStatus)
        entries.clear();
}

void PrintJobIndex::put(const LocalPrintJob& job) {
    erase(job.id);
    const std::int64_t time = (isFinished(job.status) ? finishedAt(job) : job.createdAt).micros();
    _facts.insert(job.id, Facts{job.status, time});
    _byStatus[static_cast<int>(job.status)].emplace(time, job.id);
}

void PrintJobIndex::erase(const QString& id) {
    const auto it = _facts.constFind(id);
    if (it == _facts.constEnd()) return;
    _byStatus[static_cast<int>(it->status)].erase(Entry{it->time, id});
    _facts.erase(it);
}

std::vector<QString> PrintJobIndex::ids(LocalPrintJobStatus status) const {
    std::vector<QString> result;
    const std::set<Entry>& entries = _byStatus[static_cast<int>(status)];
    result.reserve(entries.size());
    for (const Entry& entry : entries)
        result.push_back(entry.second);
    return result;
}

std::vector<QString> PrintJobIndex::finishedBefore(UtcTime cutoff) const {
    std::vector<QString> result;
    for (const LocalPrintJobStatus status : {LocalPrintJobStatus::completed, LocalPrintJobStatus::cancelled}) {
        for (const Entry& entry : _byStatus[static_cast<int>(status)]) {
            if (entry.first >= cutoff.micros()) break;
            result.push_back(entry.second);
        }
    }
    return result;
}

// ---- Store ----

// The index of one offline store, shared by every job store over it.
struct PrintJobStore::Shared {
    std::weak_ptr<OfflineStore> store;
    PrintJobIndex index;
    bool loaded = false;
    SerialChain loadChain; // one build at a time; later callers find it built
};

std::shared_ptr<PrintJobStore::Shared> PrintJobStore::sharedFor(const std::shared_ptr<OfflineStore>& store) {
    // Every job store holds its offline store, so a live index always belongs to a live store.
    static std::vector<std::weak_ptr<Shared>> registry;
    std::erase_if(registry, [](const std::weak_ptr<Shared>& weak) { return weak.expired(); });
    for (const auto& weak : registry) {
        auto shared = weak.lock();
        if (shared && shared->store.lock() == store) return shared;
    }
    auto shared = std::make_shared<Shared>();
    shared->store = store;
    registry.push_back(shared);
    return shared;
}

PrintJobStore::PrintJobStore(std::shared_ptr<OfflineStore> store, std::shared_ptr<const Clock> clock)
    : _store(std::move(store)), _clock(std::move(clock)), _shared(sharedFor(_store)) {}

QCoro::Task<PrintJobIndex*> PrintJobStore::index() {
    if (!_shared->loaded) {
        std::shared_ptr<Shared> shared = _shared;
        std::shared_ptr<OfflineStore> store = _store;
        std::shared_ptr<const Clock> clock = _clock;
        std::function<QCoro::Task<>()> build = [shared, store, clock]() -> QCoro::Task<> {
            if (shared->loaded) co_return;
            const std::vector<OfflineStoreEntry> records = co_await store->getAllEntries(LocalPrintJob::collection);
            const UtcTime readAt = clock->now();
            PrintJobIndex index;
            for (const OfflineStoreEntry& record : records) {
                const LocalPrintJob job = LocalPrintJob::fromJson(record.value, readAt);
                if (!job.id.isEmpty()) index.put(job);
            }
            shared->index = std::move(index);
            shared->loaded = true;
        };
        auto building = shared->loadChain.run(std::move(build));
        co_await std::move(building);
    }
    co_return &_shared->index;
}

QCoro::Task<> PrintJobStore::reload() {
    _shared->loaded = false;
    co_await index();
}

QCoro::Task<std::optional<LocalPrintJob>> PrintJobStore::find(QString id) {
    const std::optional<Json> record = co_await _store->get(LocalPrintJob::collection, id);
    if (!record) co_return std::nullopt;
    co_return LocalPrintJob::fromJson(*record, _clock->now());
}

QCoro::Task<> PrintJobStore::put(LocalPrintJob job) {
    PrintJobIndex* jobs = co_await index();
    const Json record = job.toJson();
    co_await _store->put(LocalPrintJob::collection, job.id, record);
    jobs->put(job);
}

QCoro::Task<> PrintJobStore::remove(QString id) {
    PrintJobIndex* jobs = co_await index();
    co_await _store->remove(LocalPrintJob::collection, id);
    jobs->erase(id);
}

QCoro::Task<std::vector<LocalPrintJob>> PrintJobStore::withStatus(LocalPrintJobStatus status) {
    PrintJobIndex* jobs = co_await index();
    std::vector<LocalPrintJob> result;
    for (const QString& id : jobs->ids(status)) {
        const std::optional<LocalPrintJob> job = co_await find(id);
        if (!job) {
            jobs->erase(id); // removed behind the index's back
            continue;
        }
        if (job->status != status) {
            jobs->put(*job);
            continue;
        }
        result.push_back(*job);
    }
    std::stable_sort(result.begin(), result.end(),
                     [](const LocalPrintJob& a, const LocalPrintJob& b) { return a.createdAt < b.createdAt; });
    co_return result;
}

QCoro::Task<int> PrintJobStore::removeFinishedBefore(UtcTime cutoff) {
    PrintJobIndex* jobs = co_await index();
    int removed = 0;
    for (const QString& id : jobs->finishedBefore(cutoff)) {
        const std::optional<LocalPrintJob> job = co_await find(id);
        if (job && job->status != LocalPrintJobStatus::completed && job->status != LocalPrintJobStatus::cancelled) {
            jobs->put(*job); // changed behind the index's back: kept
            continue;
        }
        if (job) co_await _store->remove(LocalPrintJob::collection, id);
        jobs->erase(id);
        if (job) ++removed;
    }
    co_return removed;
}

} // namespace tpos
