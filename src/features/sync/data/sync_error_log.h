#pragma once

#include "core/offline/offline_store.h"
#include "core/utils/clock.h"

#include <qcorotask.h>

#include <QString>
#include <memory>
#include <optional>

namespace tpos {

// Where synchronisation failures are kept for support: each one a record of "sync_errors" and the
// metadata "last_sync_error", with bearer tokens redacted and the text capped.
class SyncErrorLog {
public:
    static inline const QString collection = QStringLiteral("sync_errors");
    static inline const QString lastErrorKey = QStringLiteral("last_sync_error");

    SyncErrorLog(std::shared_ptr<OfflineStore> store, std::shared_ptr<const Clock> clock);

    // stage: "push_batch", "push_item", "push_result", "pull", "pull_refused", "bootstrap_refresh".
    QCoro::Task<> record(QString stage, QString message, std::optional<QString> entityId = std::nullopt);

private:
    std::shared_ptr<OfflineStore> _store;
    std::shared_ptr<const Clock> _clock;
};

} // namespace tpos
