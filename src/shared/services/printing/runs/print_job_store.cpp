#include "shared/services/printing/runs/print_job_store.h"

#include "core/offline/offline_store.h"
#include "core/utils/bounded_json.h"
#include "core/utils/json_read.h"
#include "core/utils/serial_chain.h"

#include <algorithm>
#include <functional>

namespace tpos {

namespace {

// A plain value (text, number, true, false, null) of compact JSON text at `at`, which moves past
// it, read only when `read` is given; false for an object, a list or anything malformed.
bool indexedJobValueAt(std::string_view text, std::size_t& at, Json* read) {
    if (at >= text.size()) return false;
    if (text[at] == '"') {
        std::size_t end = at + 1;
        bool escaped = false;
        while (end < text.size() && text[end] != '"') {
            if (text[end] == '\\') {
                escaped = true;
                ++end;
            }
            ++end;
        }
        if (end >= text.size()) return false;
        const std::string_view token = text.substr(at, end + 1 - at);
        at = end + 1;
        if (!read) return true;
        if (!escaped) {
            *read = Json(std::string(token.substr(1, token.size() - 2)));
            return true;
        }
        *read = BoundedJson::parse(token);
        return !read->is_discarded();
    }
    if (text[at] == '{' || text[at] == '[') return false;
    const std::size_t end = text.find_first_of(",}", at);
    if (end == std::string_view::npos) return false;
    const std::string_view token = text.substr(at, end - at);
    at = end;
    if (!read) return true;
    *read = BoundedJson::parse(token);
    return !read->is_discarded();
}

// What the index reads of a job record; a key absent from the record stays none.
struct IndexedJobKeys {
    std::optional<Json> id, status, createdAt, lastAttemptAt, completedAt;

    Json* slot(std::string_view key) {
        if (key == "status") return &status.emplace();
        if (key == "created_at") return &createdAt.emplace();
        if (key == "last_attempt_at") return &lastAttemptAt.emplace();
        if (key == "completed_at") return &completedAt.emplace();
        return nullptr;
    }
};

// The members from ',"created_at":' to the end of a job record, where LocalPrintJob::toJson writes
// plain values only, after the payload. The last such text is a member of some object (a quote
// right after a comma never lies inside a text); when plain members run from there to the text's
// final brace, that object is the record itself. False for a text of another shape.
bool readIndexedJobTail(std::string_view text, IndexedJobKeys& keys) {
    static constexpr std::string_view start = ",\"created_at\":";
    std::size_t at = text.rfind(start);
    if (at == std::string_view::npos) return false;
    while (at < text.size() && text[at] == ',') {
        const std::size_t keyEnd = text.find('"', at + 2);
        if (text.substr(at + 1, 1) != "\"" || keyEnd == std::string_view::npos) return false;
        const std::string_view key = text.substr(at + 2, keyEnd - at - 2);
        if (key.find('\\') != std::string_view::npos || text.substr(keyEnd + 1, 1) != ":") return false;
        at = keyEnd + 2;
        if (!indexedJobValueAt(text, at, keys.slot(key))) return false;
    }
    return at + 1 == text.size() && text[at] == '}';
}

// Read as LocalPrintJob::fromJson reads these keys.
std::optional<PrintJobIndex::Facts> indexedJobFacts(const IndexedJobKeys& keys, UtcTime now) {
    static const Json absent;
    const QString id = keys.id ? JsonRead::asText(*keys.id).value_or(QString()) : QString();
    if (id.isEmpty()) return std::nullopt;
    LocalPrintJob job;
    job.id = id;
    job.status = localPrintJobStatusFromJson(keys.status.value_or(absent));
    job.createdAt = (keys.createdAt ? JsonRead::asTime(*keys.createdAt) : std::nullopt).value_or(now);
    if (keys.lastAttemptAt) job.lastAttemptAt = JsonRead::asTime(*keys.lastAttemptAt);
    if (keys.completedAt) job.completedAt = JsonRead::asTime(*keys.completedAt);
    return PrintJobIndex::Facts::of(job);
}

} // namespace

// ---- Index ----

PrintJobIndex::Facts PrintJobIndex::Facts::of(const LocalPrintJob& job) {
    return Facts{job.id, job.status, job.createdAt, PrintJobIndex::finishedAt(job)};
}

std::optional<PrintJobIndex::Facts> PrintJobIndex::Facts::fromStoredText(std::string_view text, UtcTime now) {
    // The id is the first member a job record writes; the status and the times follow the payload.
    static constexpr std::string_view head = "{\"id\":";
    IndexedJobKeys keys;
    if (text.starts_with(head)) {
        std::size_t at = head.size();
        Json id;
        if (indexedJobValueAt(text, at, &id) && readIndexedJobTail(text, keys) && keys.status &&
            keys.lastAttemptAt && keys.completedAt) {
            keys.id = std::move(id);
            return indexedJobFacts(keys, now);
        }
    }
    BoundedJson::Result read = BoundedJson::read(text, BoundedJson::storedDepth);
    if (!read.ok())
        throw OfflineStoreFormatError("a stored print job is not valid JSON: " + read.error.toStdString());
    const Json record = std::move(read.value);
    if (!record.is_object()) return std::nullopt;
    IndexedJobKeys whole;
    for (const auto& [key, value] : record.items()) {
        if (key == "id")
            whole.id = value;
        else if (Json* slot = whole.slot(key))
            *slot = value;
    }
    return indexedJobFacts(whole, now);
}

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
    _byCreation.clear();
}

void PrintJobIndex::put(const Facts& facts) {
    erase(facts.id);
    const std::int64_t time = (isFinished(facts.status) ? facts.finishedAt : facts.createdAt).micros();
    _facts.insert(facts.id, Kept{facts.status, time, facts.createdAt.micros()});
    _byStatus[static_cast<int>(facts.status)].emplace(time, facts.id);
    _byCreation.emplace(facts.createdAt.micros(), facts.id);
}

void PrintJobIndex::erase(const QString& id) {
    const auto it = _facts.constFind(id);
    if (it == _facts.constEnd()) return;
    _byStatus[static_cast<int>(it->status)].erase(Entry{it->time, id});
    _byCreation.erase(Entry{it->created, id});
    _facts.erase(it);
}

std::vector<QString> PrintJobIndex::newestFirst(std::size_t from, std::size_t count) const {
    std::vector<QString> result;
    if (from >= _byCreation.size()) return result;
    auto it = std::next(_byCreation.rbegin(), static_cast<std::ptrdiff_t>(from));
    for (; it != _byCreation.rend() && result.size() < count; ++it)
        result.push_back(it->second);
    return result;
}

std::vector<QString> PrintJobIndex::ids(LocalPrintJobStatus status) const {
    std::vector<QString> result;
    const std::set<Entry>& entries = _byStatus[static_cast<int>(status)];
    result.reserve(entries.size());
    for (const Entry& entry : entries)
        result.push_back(entry.second);
    return result;
}

std::vector<QString> PrintJobIndex::idsStartingWith(const QString& prefix) const {
    std::vector<QString> result;
    for (auto kept = _facts.cbegin(); kept != _facts.cend(); ++kept)
        if (kept.key().startsWith(prefix)) result.push_back(kept.key());
    return result;
}

std::vector<QString> PrintJobIndex::finishedBefore(UtcTime cutoff) const {
    std::vector<QString> result;
    for (const LocalPrintJobStatus status :
         {LocalPrintJobStatus::completed, LocalPrintJobStatus::cancelled}) {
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
            // A month of a busy shop's receipts: only their status and times are read, never their
            // payloads.
            const UtcTime readAt = clock->now();
            PrintJobIndex index;
            co_await store->visitTexts(
                LocalPrintJob::collection, [&index, readAt](std::string_view, std::string_view text) {
                    if (const auto facts = PrintJobIndex::Facts::fromStoredText(text, readAt))
                        index.put(*facts);
                });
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
    std::stable_sort(result.begin(), result.end(), [](const LocalPrintJob& a, const LocalPrintJob& b) {
        return a.createdAt < b.createdAt;
    });
    co_return result;
}

QCoro::Task<std::vector<LocalPrintJob>> PrintJobStore::newestFirst(std::size_t from, std::size_t count) {
    PrintJobIndex* jobs = co_await index();
    std::vector<LocalPrintJob> result;
    for (const QString& id : jobs->newestFirst(from, count)) {
        std::optional<LocalPrintJob> job = co_await find(id);
        if (!job) {
            jobs->erase(id); // removed behind the index's back
            continue;
        }
        result.push_back(std::move(*job));
    }
    co_return result;
}

QCoro::Task<std::vector<LocalPrintJob>> PrintJobStore::withIdPrefix(QString prefix) {
    PrintJobIndex* jobs = co_await index();
    std::vector<LocalPrintJob> result;
    for (const QString& id : jobs->idsStartingWith(prefix)) {
        std::optional<LocalPrintJob> job = co_await find(id);
        if (!job) {
            jobs->erase(id); // removed behind the index's back
            continue;
        }
        result.push_back(std::move(*job));
    }
    std::stable_sort(result.begin(), result.end(), [](const LocalPrintJob& a, const LocalPrintJob& b) {
        return a.createdAt < b.createdAt;
    });
    co_return result;
}

QCoro::Task<qsizetype> PrintJobStore::count() {
    PrintJobIndex* jobs = co_await index();
    co_return jobs->size();
}

QCoro::Task<int> PrintJobStore::removeFinishedBefore(UtcTime cutoff) {
    PrintJobIndex* jobs = co_await index();
    int removed = 0;
    for (const QString& id : jobs->finishedBefore(cutoff)) {
        const std::optional<LocalPrintJob> job = co_await find(id);
        if (job && job->status != LocalPrintJobStatus::completed &&
            job->status != LocalPrintJobStatus::cancelled) {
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
