#include "core/offline/offline_queue_index.h"

namespace tpos {

QString OfflineQueueIndex::targetOf(const QString& entityType, const QString& operation,
                                    const QString& entityUuid) {
    // The unit separator: no type, operation or identifier contains it.
    return entityType + QChar(u'\x1f') + operation + QChar(u'\x1f') + entityUuid;
}

void OfflineQueueIndex::clear() {
    _facts.clear();
    _unsynced.clear();
    _idsByKey.clear();
    _idsByTarget.clear();
}

void OfflineQueueIndex::put(const OfflineQueueEntry& entry) {
    erase(entry.id);
    const QString target = targetOf(entry.entityType, entry.operation, entry.entityUuid);
    _facts.insert(entry.id, Facts{entry.idempotencyKey, target, entry.createdAt, entry.status});
    _idsByKey[entry.idempotencyKey].append(entry.id);
    _idsByTarget[target].append(entry.id);
    if (entry.status != SyncStatus::synced) _unsynced.insert(entry.id, entry);
}

void OfflineQueueIndex::removeFrom(QHash<QString, QList<QString>>& lists, const QString& listKey,
                                   const QString& id) {
    const auto it = lists.find(listKey);
    if (it == lists.end()) return;
    it->removeOne(id);
    if (it->isEmpty()) lists.erase(it);
}

void OfflineQueueIndex::erase(const QString& id) {
    const auto it = _facts.constFind(id);
    if (it == _facts.constEnd()) return;
    removeFrom(_idsByKey, it->idempotencyKey, id);
    removeFrom(_idsByTarget, it->target, id);
    _unsynced.remove(id);
    _facts.erase(it);
}

const QString* OfflineQueueIndex::newestOf(const QList<QString>& ids) const {
    const QString* newest = nullptr;
    UtcTime newestTime;
    for (const QString& id : ids) {
        const UtcTime createdAt = _facts.value(id).createdAt;
        if (!newest || createdAt > newestTime) {
            newest = &id;
            newestTime = createdAt;
        }
    }
    return newest;
}

std::optional<QString> OfflineQueueIndex::idForKey(const QString& idempotencyKey) const {
    const auto it = _idsByKey.constFind(idempotencyKey);
    if (it == _idsByKey.constEnd()) return std::nullopt;
    const QString* id = newestOf(*it);
    return id ? std::optional<QString>(*id) : std::nullopt;
}

std::optional<SyncStatus> OfflineQueueIndex::newestStatus(const QString& entityType, const QString& operation,
                                                          const QString& entityUuid) const {
    const auto it = _idsByTarget.constFind(targetOf(entityType, operation, entityUuid));
    if (it == _idsByTarget.constEnd()) return std::nullopt;
    const QString* id = newestOf(*it);
    if (!id) return std::nullopt;
    return _facts.value(*id).status;
}

} // namespace tpos
