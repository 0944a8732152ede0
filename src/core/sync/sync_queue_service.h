#pragma once

#include "core/offline/offline_queue.h"
#include "core/utils/clock.h"
#include "core/utils/provider_container.h"

#include <qcorotask.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace tpos {

// Decides which queue entries go out in the next batch and in which order, and what a failed send
// does to an entry: when it is tried again, and when automatic retries stop. Holds no data of its
// own; every decision is made from the queue's entries.
class SyncQueueService {
public:
    static constexpr int retryLimit = 8;
    static constexpr std::int64_t backoffCapSeconds = 900;
    static constexpr qsizetype errorTextLimit = 500;
    static inline const QString retryLimitReason = QStringLiteral("automatic_retry_limit_reached");

    SyncQueueService(std::shared_ptr<OfflineQueue> queue, std::shared_ptr<const Clock> clock);

    // The entries that may be sent now, in sending order: retriable and due, with every
    // prerequisite synced, by priority and then oldest first.
    QCoro::Task<std::vector<OfflineQueueEntry>> pending();
    // Records one failed send of `entry` as it was read before the attempt. A missing error keeps
    // the entry's previous error text.
    QCoro::Task<> markFailed(OfflineQueueEntry entry, std::optional<QString> error);
    // Records a send that never reached the server, or that it could not answer for this entry (no
    // connection, time-out, 5xx, a refused token): due again after a back-off, attempts unchanged,
    // so an outage alone never blocks an entry.
    QCoro::Task<> markUnreachable(OfflineQueueEntry entry, std::optional<QString> error);
    // Puts an entry that is not synced back into the queue with a fresh retry count.
    QCoro::Task<> retryManually(QString id);

    // Lower is sent first.
    static int priorityOf(const OfflineQueueEntry& entry);
    // 2^attempt seconds, the exponent clamped to 1..10, at most 900.
    static std::int64_t backoffSecondsFor(int attempt);
    // The error text as kept on an entry: bearer tokens redacted, at most 500 characters.
    static std::optional<QString> safeError(const std::optional<QString>& error);

    // False while something the server must have before the entry (a shift's opening and sales
    // before its close, a sale before its refund) waits in the queue. The entry itself need not be
    // queued: a close about to be sent asks whether it would have to wait.
    static bool dependenciesSatisfied(const OfflineQueueEntry& entry, const OfflineQueueIndex& index);

private:
    static bool shouldRetryAutomatically(const OfflineQueueEntry& entry, UtcTime now);

    std::shared_ptr<OfflineQueue> _queue;
    std::shared_ptr<const Clock> _clock;
};

extern const Provider<SyncQueueService> syncQueueServiceProvider;

} // namespace tpos
