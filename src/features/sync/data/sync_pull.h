#pragma once

#include "core/api/api_envelope.h"
#include "core/offline/offline_store.h"
#include "core/utils/clock.h"
#include "core/utils/json.h"

#include <qcorotask.h>

#include <QString>
#include <memory>

namespace tpos {

class ApiClient;
class LocalStockRepository;
class PulledRegisterContext;
class SyncErrorLog;

// The second phase of a synchronisation run: fetches what changed on the server since the stored
// cursor, stores each change, patches the cached register context so the selling screens see it,
// refuses deletions of financial records and changes aimed at the terminal's own collections, and
// keeps the conflicts the server reports. The cursor advances only after a whole reply is applied.
// The register context is read once per reply and written once after it, and the event loop turns
// every frame or so while a reply of thousands of changes is applied: the till keeps answering.
class SyncPull {
public:
    static inline const QString cursorKey = QStringLiteral("sync_cursor");

    SyncPull(std::shared_ptr<ApiClient> api, std::shared_ptr<OfflineStore> store,
             std::shared_ptr<LocalStockRepository> stock, std::shared_ptr<SyncErrorLog> errors,
             std::shared_ptr<const Clock> clock);

    // The number of elements of the reply's "changes" (skipped ones included). Throws on a failed
    // request, an unreadable reply or a store error; changes applied before stay applied.
    QCoro::Task<int> run();

private:
    QCoro::Task<> applyReply(const ApiEnvelope& reply, PulledRegisterContext& context);
    QCoro::Task<> applyChange(QString type, QString identifier, Json payload, PulledRegisterContext& context);
    QCoro::Task<> applyDeletion(QString type, QString identifier, Json change,
                                PulledRegisterContext& context);
    QCoro::Task<> applyStockBalance(Json payload, PulledRegisterContext& context);
    QCoro::Task<> storeConflict(Json conflict);
    // Nothing is written; the refusal is kept for support.
    QCoro::Task<> refuse(QString what, QString type, QString identifier);
    // A record whose storage key would not fit: skipped with its reason, the pull goes on.
    QCoro::Task<> skipTooLong(QString what, QString type, QString identifier);

    std::shared_ptr<ApiClient> _api;
    std::shared_ptr<OfflineStore> _store;
    std::shared_ptr<LocalStockRepository> _stock;
    std::shared_ptr<SyncErrorLog> _errors;
    std::shared_ptr<const Clock> _clock;
};

} // namespace tpos
