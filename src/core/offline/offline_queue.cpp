#include "core/offline/offline_queue.h"

#include "core/errors/app_logger.h"
#include "core/offline/offline_queue_readers.h"
#include "core/utils/bounded_json.h"
#include "core/utils/detached_task.h"

#include <QThreadPool>
#include <QtConcurrent>
#include <qcorofuture.h>

#include <algorithm>
#include <stdexcept>

namespace tpos {

const Provider<OfflineQueue> offlineQueueProvider{
    "offlineQueue", [](ProviderContainer& container) -> std::shared_ptr<OfflineQueue> {
        return std::make_shared<OfflineQueue>(container.read(offlineStoreProvider));
    }};

// The index of one store, shared by every queue over it, so that an addition through one queue is
// seen by the idempotency check of every other.
struct OfflineQueue::Shared {
    std::weak_ptr<OfflineStore> store;
    OfflineQueueIndex index;
    bool loaded = false;
    bool building = false;     // a build has read the store and is working on what it read
    std::uint64_t rereads = 0; // rebuilds asked for: a build that read the store before one is stale
    SerialChain loadChain;     // one build at a time; later callers find it built
    // Entries queued or put back to pending, and index builds: what changesQueued() answers.
    std::uint64_t changesQueued = 0;
};

namespace {

// One unreadable record must not stop the queue: it is left in the store, logged, and passed over.
void logSkipped(const QString& key, const char* reason) {
    AppLogger::event(QStringLiteral("offline_queue.entry_skipped"),
                     {{"key", key}, {"reason", QString::fromUtf8(reason)}});
}

std::optional<OfflineQueueEntry> readStored(const OfflineStoreEntry& record) {
    try {
        OfflineQueueEntry entry = OfflineQueueEntry::fromJson(record.value);
        if (entry.id.isEmpty()) return std::nullopt; // no identity: cannot be updated or removed
        return entry;
    } catch (const std::exception& error) {
        logSkipped(record.key, error.what());
        return std::nullopt;
    }
}

// One stored entry read for the index, on any thread: its entry, or why it was passed over.
struct QueueIndexRead {
    const std::pair<std::string_view, std::string_view>* text = nullptr; // key, stored text
    std::optional<OfflineQueueIndex::Facts> synced;                      // an accepted entry: its facts alone
    std::optional<OfflineQueueEntry> entry;                              // any other: the entry whole
    std::string skipped;
};

void readForQueueIndex(QueueIndexRead& read) {
    const std::string_view text = read.text->second;
    // Nearly every stored entry is an accepted sale written by this program: its facts are read
    // straight from its text. The rest are read as an entry, around the payload where they can be.
    read.synced = OfflineQueueIndex::syncedFactsFromText(text);
    if (read.synced) return;
    if (std::optional<OfflineQueueEntry> entry = OfflineQueueEntry::withoutPayloadFromText(text);
        entry && entry->status == SyncStatus::synced) {
        if (!entry->id.isEmpty()) read.synced = OfflineQueueIndex::factsOf(*entry);
        return;
    }
    BoundedJson::Result decoded = BoundedJson::read(text, BoundedJson::storedDepth);
    if (!decoded.ok()) {
        read.skipped = decoded.error.toStdString();
        return;
    }
    try {
        OfflineQueueEntry entry = OfflineQueueEntry::fromJson(decoded.value);
        if (!entry.id.isEmpty()) read.entry = std::move(entry); // no identity: cannot be updated or removed
    } catch (const std::exception& error) {
        read.skipped = error.what();
    }
}

} // namespace

QThreadPool& OfflineQueueReaders::pool() {
    // Kept to the end of the process: a build still running at exit needs its threads.
    static QThreadPool* const readers = [] {
        auto* made = new QThreadPool;
        made->setObjectName(QStringLiteral("offline_queue.index"));
        return made;
    }();
    return *readers;
}

OfflineQueue::OfflineQueue(std::shared_ptr<OfflineStore> store, UuidGenerator newId,
                           std::shared_ptr<const Clock> clock)
    : _store(std::move(store)), _newId(std::move(newId)), _clock(std::move(clock)) {
    if (!_store || !_newId || !_clock)
        throw std::invalid_argument("OfflineQueue needs a store, an id source and a clock");
    _shared = sharedFor(_store);
}

std::vector<std::weak_ptr<OfflineQueue::Shared>>& OfflineQueue::registry() {
    // Every queue holds its store, so a live index always belongs to a live store.
    static std::vector<std::weak_ptr<Shared>> shared;
    std::erase_if(shared, [](const std::weak_ptr<Shared>& weak) { return weak.expired(); });
    return shared;
}

std::shared_ptr<OfflineQueue::Shared> OfflineQueue::sharedFor(const std::shared_ptr<OfflineStore>& store) {
    for (const auto& weak : registry()) {
        auto shared = weak.lock();
        if (shared && shared->store.lock() == store) return shared;
    }
    auto shared = std::make_shared<Shared>();
    shared->store = store;
    registry().push_back(shared);
    return shared;
}

SerialChain& OfflineQueue::enqueueChain() {
    static SerialChain chain;
    return chain;
}

QCoro::Task<> OfflineQueue::ensureLoaded(std::shared_ptr<Shared> shared, bool rebuild) {
    if (rebuild) {
        shared->loaded = false;
        ++shared->rereads;
    }
    // A build that read the records before they were rewritten behind the queue leaves the index to
    // the rebuild asked for then, which comes after it in the chain.
    while (!shared->loaded) {
        // Started outside the co_await (see enqueue).
        auto build = shared->loadChain.run([shared] { return buildIndex(shared); });
        co_await std::move(build);
    }
}

QCoro::Task<> OfflineQueue::buildIndex(std::shared_ptr<Shared> shared) {
    if (shared->loaded) co_return;
    const auto store = shared->store.lock();
    // Months of accepted sales: of those the index keeps a few facts, read around their payloads on
    // worker threads while this thread goes on (a start shows its first screens meanwhile). Only the
    // entries still to be sent are decoded whole. Writes through a queue wait for the build (they go
    // through the load chain), so the snapshot read is the queue as it stands when the index is
    // taken into use. The index takes the entries in key order, as one reader would.
    const std::uint64_t rereads = shared->rereads;
    auto snapshot = std::make_shared<OfflineStore::TextSnapshot>(co_await store->snapshotTexts(collection));
    auto reads = std::make_shared<std::vector<QueueIndexRead>>(snapshot->texts.size());
    for (std::size_t i = 0; i < snapshot->texts.size(); ++i)
        (*reads)[i].text = &snapshot->texts[i];
    shared->building = true;
    // The readers have a pool of their own: work queued on the global pool meanwhile (a start's
    // catalogue read, the decoding of the server's answers) does not wait behind months of sales.
    // The index is put together by the worker that reads last, in key order, so this thread does
    // not stall for it either. Awaited here, never waited for on a worker: a worker blocked on work
    // queued behind it in the same pool would wait for ever once the pool is full. The workers'
    // data is held by the continuation, not by this frame alone: should this task go before the
    // workers are through, they still read live memory.
    QFuture<std::shared_ptr<OfflineQueueIndex>> reading =
        QtConcurrent::map(&OfflineQueueReaders::pool(), *reads, readForQueueIndex).then([snapshot, reads] {
            auto index = std::make_shared<OfflineQueueIndex>();
            index->reserve(static_cast<qsizetype>(reads->size()));
            for (QueueIndexRead& read : *reads) {
                if (!read.skipped.empty())
                    logSkipped(QString::fromUtf8(read.text->first.data(),
                                                 static_cast<qsizetype>(read.text->first.size())),
                               read.skipped.c_str());
                else if (read.synced)
                    index->putSynced(std::move(*read.synced));
                else if (read.entry && !read.entry->id.isEmpty())
                    index->put(*read.entry);
            }
            return index;
        });
    const std::shared_ptr<OfflineQueueIndex> index = co_await reading;
    shared->building = false;
    // The records were rewritten behind the queue meanwhile: the rebuild asked for reads them again.
    if (shared->rereads != rereads) co_return;
    shared->index = std::move(*index);
    shared->loaded = true;
    // Records written straight into the store may be new to every reader of the queue.
    ++shared->changesQueued;
}

void OfflineQueue::preload() {
    if (_shared->loaded) return;
    runDetached(QStringLiteral("offline_queue.preload"),
                [shared = _shared]() -> QCoro::Task<> { co_await ensureLoaded(shared, false); });
}

QCoro::Task<OfflineQueueEntry> OfflineQueue::enqueue(QString entityType, QString entityUuid,
                                                     QString operation, Json payload,
                                                     std::optional<QString> idempotencyKey) {
    if (payload.is_null()) payload = Json::object();
    if (!payload.is_object()) throw std::invalid_argument("a queue entry's payload must be a JSON object");

    // Identity is fixed before waiting for the chain.
    const QString id = _newId();
    QString key = idempotencyKey.value_or(QString()).trimmed();
    if (key.isEmpty()) {
        key = entityType + QLatin1Char(':') + operation + QLatin1Char(':') + entityUuid;
        if (operation == QLatin1String("refund")) key += QLatin1Char(':') + id;
    }

    OfflineQueueEntry entry;
    entry.id = id;
    entry.idempotencyKey = key;
    entry.operation = std::move(operation);
    entry.entityType = std::move(entityType);
    entry.entityUuid = std::move(entityUuid);
    entry.payload = std::move(payload);
    // Started outside the co_await: GCC 12 destroys a callable passed to a coroutine inside a
    // co_await expression twice.
    auto link =
        enqueueChain().run([store = _store, shared = _shared, clock = _clock, entry = std::move(entry)] {
            return addOnce(store, shared, clock, entry);
        });
    co_return co_await std::move(link);
}

QCoro::Task<OfflineQueueEntry> OfflineQueue::addOnce(std::shared_ptr<OfflineStore> store,
                                                     std::shared_ptr<Shared> shared,
                                                     std::shared_ptr<const Clock> clock,
                                                     OfflineQueueEntry entry) {
    co_await ensureLoaded(shared, false);
    // Whatever its status: a synced entry keeps its key taken.
    for (;;) {
        std::optional<QString> existingId = shared->index.idForKey(entry.idempotencyKey);
        if (!existingId) break;
        std::optional<Json> stored = co_await store->get(collection, *existingId);
        if (stored) co_return OfflineQueueEntry::fromJson(*stored);
        shared->index.erase(*existingId); // removed from the store behind the queue
    }
    entry.createdAt = clock->now();
    co_await store->put(collection, entry.id, entry.toJson());
    shared->index.put(entry);
    ++shared->changesQueued;
    co_return entry;
}

QCoro::Task<std::vector<OfflineQueueEntry>> OfflineQueue::all() {
    const auto records = co_await _store->getAllEntries(collection);
    std::vector<OfflineQueueEntry> entries;
    entries.reserve(records.size());
    for (const auto& record : records) {
        if (auto entry = readStored(record)) entries.push_back(std::move(*entry));
    }
    std::stable_sort(
        entries.begin(), entries.end(),
        [](const OfflineQueueEntry& a, const OfflineQueueEntry& b) { return a.createdAt > b.createdAt; });
    co_return entries;
}

QCoro::Task<std::optional<OfflineQueueEntry>> OfflineQueue::find(QString id) {
    const auto stored = co_await _store->get(collection, id);
    if (!stored) co_return std::nullopt;
    co_return OfflineQueueEntry::fromJson(*stored);
}

QCoro::Task<> OfflineQueue::update(OfflineQueueEntry entry) {
    if (entry.id.isEmpty()) throw std::invalid_argument("a queue entry without an id cannot be stored");
    co_await ensureLoaded(_shared, false);
    co_await _store->put(collection, entry.id, entry.toJson());
    _shared->index.put(entry);
    if (entry.status == SyncStatus::pending) ++_shared->changesQueued;
}

std::uint64_t OfflineQueue::changesQueued() const {
    return _shared->changesQueued;
}

QCoro::Task<> OfflineQueue::remove(QString id) {
    co_await ensureLoaded(_shared, false);
    co_await _store->remove(collection, id);
    _shared->index.erase(id);
}

QCoro::Task<const OfflineQueueIndex*> OfflineQueue::index() {
    co_await ensureLoaded(_shared, false);
    co_return &_shared->index;
}

QCoro::Task<> OfflineQueue::reload() {
    co_await ensureLoaded(_shared, true);
}

QCoro::Task<> OfflineQueue::reloadLoaded(const OfflineStore& store) {
    std::shared_ptr<Shared> found;
    for (const auto& weak : registry()) {
        auto shared = weak.lock();
        if (shared && shared->store.lock().get() == &store) found = std::move(shared);
    }
    // An index not built yet will be built from the rewritten records on first use; one being built
    // read the records before the rewrite, so it is built again after it.
    if (!found || (!found->loaded && !found->building)) co_return;
    co_await ensureLoaded(found, true);
}

} // namespace tpos
