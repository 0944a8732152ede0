#pragma once

#include "core/offline/offline_queue_entry.h"
#include "core/utils/json.h"
#include "core/utils/utc_time.h"

#include <QString>
#include <cstdint>
#include <optional>

namespace tpos {

// A change the terminal and the server cannot settle on their own, kept in "conflicts" under its
// "id" for a manager to follow up. Each writer has its own id rule, so writing the same conflict
// again replaces it instead of adding a second one.
class LocalConflictRecord {
public:
    static inline const QString collection = QStringLiteral("conflicts");

    // The server answered a pushed entry with "conflict": the server's result with our keys over it.
    static Json forPushResult(const OfflineQueueEntry& entry, const Json& result, UtcTime now);
    // Server stock fell below what offline sales have already taken.
    static QString stockBalanceId(const QString& stockKey);
    static Json forStockBelowPendingSales(const QString& stockKey, const Json& serverPayload,
                                          const Json& previousBalance, UtcTime now);
    // The server asked to delete a financial record; nothing was deleted.
    static QString serverDeletionId(const QString& entityType, const QString& identifier);
    static Json forServerDeletion(const QString& entityType, const QString& identifier, const Json& change,
                                  const Json& localRecord, UtcTime now);
    // A conflict the server listed in a pull, stored as it came with "status" "open" and "source"
    // "server_pull" unless it has its own. Kept under its "local_offline_uuid", else its "id", else
    // the time of the pull in microseconds.
    static QString serverListedId(const Json& conflict, UtcTime now);
    static Json forServerListed(Json conflict);
    // A committed sale whose receipt did not reach the print queue. An earlier record keeps its
    // "uuid" and "created_at".
    static QString receiptNotQueuedId(const QString& invoiceUuid);
    static Json forReceiptNotQueued(const QString& invoiceUuid, const QString& reasonCode,
                                    const std::optional<Json>& existing, const QString& newUuid, UtcTime now);

    // The money a pushed entry moves: "amount_fils", else "total_fils", else "discount_fils".
    static std::int64_t financialImpact(const Json& payload);
};

} // namespace tpos
