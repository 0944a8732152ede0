#include "features/sync/data/sync_error_log.h"

#include "core/sync/sync_error_text.h"

namespace tpos {

SyncErrorLog::SyncErrorLog(std::shared_ptr<OfflineStore> store, std::shared_ptr<const Clock> clock)
    : _store(std::move(store)), _clock(std::move(clock)) {}

QCoro::Task<> SyncErrorLog::record(QString stage, QString message, std::optional<QString> entityId) {
    const UtcTime now = _clock->now();
    Json record = Json::object();
    record["stage"] = stage;
    record["message"] = SyncErrorText::safe(message);
    if (entityId) record["entity_id"] = *entityId;
    record["occurred_at"] = now.toIsoString();
    QString key = QString::number(now.micros());
    if (entityId) key += QLatin1Char('-') + *entityId;
    // Two failures within one clock tick keep both records.
    const QString base = key;
    for (int n = 2;; ++n) {
        const std::optional<Json> taken = co_await _store->get(collection, key);
        if (!taken) break;
        key = base + QLatin1Char('#') + QString::number(n);
    }
    co_await _store->put(collection, key, record);
    co_await _store->setMetadata(lastErrorKey, record);
}

} // namespace tpos
