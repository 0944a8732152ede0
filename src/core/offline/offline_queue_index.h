#pragma once

#include "core/offline/offline_queue_entry.h"

#include <QHash>
#include <QList>
#include <QString>
#include <optional>

namespace tpos {

// What the queue must answer on every sale and every synchronisation, kept in memory so that no
// answer rescans the stored queue: which entry holds an idempotency key, the entries not yet
// accepted by the server (the only ones that can become due), and the status of the newest entry
// for a type, operation and entity. Accepted entries keep only a few facts here, not their payload.
class OfflineQueueIndex {
public:
    void clear();
    // Inserts or replaces the entry with this id.
    void put(const OfflineQueueEntry& entry);
    void erase(const QString& id);

    qsizetype size() const { return _facts.size(); }
    bool contains(const QString& id) const { return _facts.contains(id); }

    // The id of the newest entry holding the key, as a listing newest first would find it.
    std::optional<QString> idForKey(const QString& idempotencyKey) const;
    // Every entry whose status is not synced, by id.
    const QHash<QString, OfflineQueueEntry>& unsynced() const { return _unsynced; }
    // The status of the newest entry of this type and operation for the entity; none when there is none.
    std::optional<SyncStatus> newestStatus(const QString& entityType, const QString& operation,
                                           const QString& entityUuid) const;

private:
    struct Facts {
        QString idempotencyKey;
        QString target; // type, operation and entity together
        UtcTime createdAt;
        SyncStatus status = SyncStatus::pending;
    };
    static QString targetOf(const QString& entityType, const QString& operation, const QString& entityUuid);
    const QString* newestOf(const QList<QString>& ids) const;
    static void removeFrom(QHash<QString, QList<QString>>& lists, const QString& listKey, const QString& id);

    QHash<QString, Facts> _facts; // every entry, by id
    QHash<QString, OfflineQueueEntry> _unsynced;
    QHash<QString, QList<QString>> _idsByKey;    // usually one id per key
    QHash<QString, QList<QString>> _idsByTarget; // usually one id per target
};

} // namespace tpos
