#pragma once

#include "core/offline/offline_queue_entry.h"
#include "core/offline/offline_queue_index.h"
#include "core/offline/offline_store.h"
#include "core/utils/clock.h"
#include "core/utils/provider_container.h"
#include "core/utils/serial_chain.h"
#include "core/utils/uuid.h"

#include <qcorotask.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace tpos {

// The persistent outbound queue: every change the server must learn of, in the collection
// "sync_queue" of the offline store, at most one entry per idempotency key.
//
// Every queue over the same store shares one in-memory index (built on first use from the stored
// records, then kept in step with each write made through a queue), so sales and synchronisation
// never rescan the stored queue. Code that rewrites "sync_queue" straight in the store after a
// queue has been used must call reload().
class OfflineQueue {
public:
    static inline const QString collection = QStringLiteral("sync_queue");

    explicit OfflineQueue(std::shared_ptr<OfflineStore> store, UuidGenerator newId = uuidV4,
                          std::shared_ptr<const Clock> clock = std::make_shared<SystemClock>());

    // The entry queued under the key: the one already stored (whatever its status), or a new
    // pending one. Without a key (or a blank one) the key is type:operation:entity, and a refund
    // without a key of its own gets its entry id appended, so it never matches an earlier refund.
    // Additions from every queue in the process run one at a time. Store failures reach this
    // caller only.
    QCoro::Task<OfflineQueueEntry> enqueue(QString entityType, QString entityUuid, QString operation,
                                           Json payload,
                                           std::optional<QString> idempotencyKey = std::nullopt);

    // Every readable stored entry, newest first. An entry that cannot be read is logged and skipped.
    QCoro::Task<std::vector<OfflineQueueEntry>> all();
    // The entry stored under the id, or none. Throws OfflineStoreFormatError for an unreadable entry.
    QCoro::Task<std::optional<OfflineQueueEntry>> find(QString id);
    // Stores the entry under its id, replacing what was there.
    QCoro::Task<> update(OfflineQueueEntry entry);
    QCoro::Task<> remove(QString id);

    // How many times an entry has been queued, or put back to pending, through the queues over
    // this store since the program started: a reader of the queue that noted the count has seen
    // every change counted up to it.
    std::uint64_t changesQueued() const;

    // Starts building the shared index now, when it is not built yet, without waiting for it: the
    // stored entries are read on worker threads while this thread goes on. Whatever needs the index
    // meanwhile (including every write through a queue) waits for it.
    void preload();

    // The shared index, built first when needed. Read it without awaiting in between to see one
    // consistent state; it lives as long as this queue.
    QCoro::Task<const OfflineQueueIndex*> index();
    // Rebuilds the index from the stored records.
    QCoro::Task<> reload();
    // Rebuilds the index shared by the queues over `store`, when one has been built already: for
    // code that rewrote "sync_queue" straight in the store without going through a queue.
    static QCoro::Task<> reloadLoaded(const OfflineStore& store);

private:
    struct Shared;
    static std::shared_ptr<Shared> sharedFor(const std::shared_ptr<OfflineStore>& store);
    static std::vector<std::weak_ptr<Shared>>& registry();
    static SerialChain& enqueueChain();
    static QCoro::Task<> ensureLoaded(std::shared_ptr<Shared> shared, bool rebuild);
    static QCoro::Task<> buildIndex(std::shared_ptr<Shared> shared);
    // One link of the enqueue chain: the stored entry with the key, or `entry` stored as new.
    static QCoro::Task<OfflineQueueEntry> addOnce(std::shared_ptr<OfflineStore> store,
                                                  std::shared_ptr<Shared> shared,
                                                  std::shared_ptr<const Clock> clock,
                                                  OfflineQueueEntry entry);

    std::shared_ptr<OfflineStore> _store;
    UuidGenerator _newId;
    std::shared_ptr<const Clock> _clock;
    std::shared_ptr<Shared> _shared;
};

extern const Provider<OfflineQueue> offlineQueueProvider;

} // namespace tpos
