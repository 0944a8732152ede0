#include "core/sync/sync_queue_service.h"

#include "core/sync/sync_error_text.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace tpos {

const Provider<SyncQueueService> syncQueueServiceProvider{
    "syncQueueService", [](ProviderContainer& container) -> std::shared_ptr<SyncQueueService> {
        return std::make_shared<SyncQueueService>(container.read(offlineQueueProvider),
                                                  std::make_shared<SystemClock>());
    }};

namespace {

const QString kShift = QStringLiteral("pos_shift");
const QString kInvoice = QStringLiteral("pos_invoice");
const QString kOpen = QStringLiteral("open");
const QString kClose = QStringLiteral("close");
const QString kCreate = QStringLiteral("create");

bool is(const OfflineQueueEntry& entry, const QString& type, const QString& operation) {
    return entry.entityType == type && entry.operation == operation;
}

// A prerequisite holds its dependants back until its newest entry is synced; one that was never
// queued, or is gone, holds nothing back.
bool newestIsSyncedOrAbsent(const OfflineQueueIndex& index, const QString& type, const QString& operation,
                            const QString& entityUuid) {
    const auto status = index.newestStatus(type, operation, entityUuid);
    return !status || *status == SyncStatus::synced;
}

} // namespace

SyncQueueService::SyncQueueService(std::shared_ptr<OfflineQueue> queue, std::shared_ptr<const Clock> clock)
    : _queue(std::move(queue)), _clock(std::move(clock)) {
    if (!_queue || !_clock) throw std::invalid_argument("SyncQueueService needs a queue and a clock");
}

int SyncQueueService::priorityOf(const OfflineQueueEntry& entry) {
    const QString& type = entry.entityType;
    const QString& operation = entry.operation;
    if (type == kShift && operation == kOpen) return 0;
    if (type == kInvoice && operation == kCreate) return 10;
    if (type == kInvoice && operation == QLatin1String("update")) return 20;
    if (type == QLatin1String("coupon_redemption")) return 20;
    if (type == kInvoice && operation == QLatin1String("refund")) return 30;
    if (type == kInvoice && operation == QLatin1String("void")) return 31;
    if (type == kShift && operation == kClose) return 40;
    if (type == QLatin1String("inventory_transaction") || type == QLatin1String("stock_movement")) return 50;
    return 60;
}

std::int64_t SyncQueueService::backoffSecondsFor(int attempt) {
    const int exponent = std::clamp(attempt, 1, 10);
    return std::min<std::int64_t>(std::int64_t{1} << exponent, backoffCapSeconds);
}

std::optional<QString> SyncQueueService::safeError(const std::optional<QString>& error) {
    return SyncErrorText::safe(error);
}

bool SyncQueueService::shouldRetryAutomatically(const OfflineQueueEntry& entry, UtcTime now) {
    switch (entry.status) {
    case SyncStatus::synced:
    case SyncStatus::conflict:
    case SyncStatus::blocked: return false;
    case SyncStatus::pending:
    case SyncStatus::failed:
    case SyncStatus::syncing: // left by an interrupted run
        break;
    }
    if (entry.attempts >= retryLimit) return false;
    return !entry.nextAttemptAt || *entry.nextAttemptAt <= now;
}

bool SyncQueueService::dependenciesSatisfied(const OfflineQueueEntry& entry, const OfflineQueueIndex& index) {
    if (is(entry, kShift, kClose)) {
        // The server must know the shift and every sale made in it before the shift closes. A shift
        // opened offline and numbered since is closed under its number; its opening and its earlier
        // sales are queued under the local id, which the close names as its "shift_uuid".
        QStringList shift{entry.entityUuid};
        for (const char* key : {"shift_uuid", "shift_id"}) {
            const QString id = entry.payloadText(key).value_or(QString());
            if (!id.isEmpty() && !shift.contains(id)) shift.append(id);
        }
        const auto names = [&shift](const std::optional<QString>& id) { return id && shift.contains(*id); };
        for (const OfflineQueueEntry& other : index.unsynced()) {
            if (is(other, kShift, kOpen) && shift.contains(other.entityUuid)) return false;
            if (is(other, kInvoice, kCreate) &&
                (names(other.payloadText("shift_uuid")) || names(other.payloadText("shift_id")))) {
                return false;
            }
        }
        return true;
    }
    if (is(entry, kInvoice, kCreate)) {
        const QString shift = entry.payloadText("shift_uuid").value_or(QString());
        return shift.isEmpty() || newestIsSyncedOrAbsent(index, kShift, kOpen, shift);
    }
    if (entry.entityType == kInvoice &&
        (entry.operation == QLatin1String("refund") || entry.operation == QLatin1String("void") ||
         entry.operation == QLatin1String("update"))) {
        // An invoice the server has numbered already is known there.
        if (!entry.payloadText("invoice_id").value_or(QString()).isEmpty()) return true;
        auto invoice = entry.payloadText("invoice_uuid");
        if (!invoice) invoice = entry.payloadText("local_offline_uuid");
        return !invoice || invoice->isEmpty() || newestIsSyncedOrAbsent(index, kInvoice, kCreate, *invoice);
    }
    return true;
}

QCoro::Task<std::vector<OfflineQueueEntry>> SyncQueueService::pending() {
    const OfflineQueueIndex* index = co_await _queue->index();
    const UtcTime now = _clock->now();
    // From here on nothing is awaited: one consistent state of the queue.
    struct Due {
        int priority;
        const OfflineQueueEntry* entry;
    };
    std::vector<Due> due;
    for (const OfflineQueueEntry& entry : index->unsynced()) {
        if (shouldRetryAutomatically(entry, now) && dependenciesSatisfied(entry, *index)) {
            due.push_back({priorityOf(entry), &entry});
        }
    }
    std::sort(due.begin(), due.end(), [](const Due& a, const Due& b) {
        if (a.priority != b.priority) return a.priority < b.priority;
        if (a.entry->createdAt != b.entry->createdAt) return a.entry->createdAt < b.entry->createdAt;
        return a.entry->id < b.entry->id; // only makes the order repeatable where the rules leave it open
    });
    std::vector<OfflineQueueEntry> entries;
    entries.reserve(due.size());
    for (const Due& item : due)
        entries.push_back(*item.entry);
    co_return entries;
}

QCoro::Task<> SyncQueueService::markFailed(OfflineQueueEntry entry, std::optional<QString> error) {
    const int attempt =
        entry.attempts < std::numeric_limits<int>::max() ? entry.attempts + 1 : entry.attempts;
    const UtcTime now = _clock->now();
    OfflineQueueEntry::Changes changes;
    changes.attempts = attempt;
    changes.errorMessage = safeError(error);
    if (attempt < retryLimit) {
        changes.nextAttemptAt = now.addSeconds(backoffSecondsFor(attempt));
        changes.clearBlockedReason = true;
        co_await _queue->update(entry.copyWith(SyncStatus::failed, changes));
    } else {
        changes.blockedReason = retryLimitReason;
        changes.clearNextAttemptAt = true;
        co_await _queue->update(entry.copyWith(SyncStatus::blocked, changes));
    }
}

QCoro::Task<> SyncQueueService::markUnreachable(OfflineQueueEntry entry, std::optional<QString> error) {
    OfflineQueueEntry::Changes changes;
    changes.errorMessage = safeError(error);
    // The delay the entry's next counted failure would get: the server is spared a retry storm, and
    // an outage never brings the entry nearer to being blocked.
    changes.nextAttemptAt = _clock->now().addSeconds(backoffSecondsFor(entry.attempts + 1));
    changes.clearBlockedReason = true;
    co_await _queue->update(entry.copyWith(SyncStatus::failed, changes));
}

QCoro::Task<> SyncQueueService::retryManually(QString id) {
    const auto entry = co_await _queue->find(id);
    if (!entry || entry->status == SyncStatus::synced) co_return;
    OfflineQueueEntry::Changes changes;
    changes.attempts = 0;
    changes.clearErrorMessage = true;
    changes.clearNextAttemptAt = true;
    changes.clearBlockedReason = true;
    co_await _queue->update(entry->copyWith(SyncStatus::pending, changes));
}

} // namespace tpos
