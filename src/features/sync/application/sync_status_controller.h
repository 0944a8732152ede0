#pragma once

#include "core/offline/offline_queue.h"
#include "core/offline/offline_store.h"
#include "core/utils/async_value.h"
#include "core/utils/provider_container.h"
#include "core/utils/state_notifier.h"
#include "core/utils/utc_time.h"
#include "features/sync/models/sync_conflict_record.h"

#include <qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

namespace tpos {

class EmployeeSessionController;
class PosBootstrapController;
class PosInvoiceLocalRepository;
class SyncConflictApi;
class SyncQueueService;
class SyncService;

// What the synchronisation page shows.
struct SyncDashboardState {
    bool isOnline = false;
    std::vector<OfflineQueueEntry> entries;    // newest first
    std::vector<SyncConflictRecord> conflicts; // open server conflicts; empty offline or on failure
    std::optional<UtcTime> lastSyncAt;
    bool syncing = false;

    int pendingCount() const;
    int failedCount() const; // blocked entries are not counted
    // The server's open conflicts when it lists any, else the queue's entries in conflict.
    int conflictCount() const;
};

using SyncDashboardValue = AsyncValue<SyncDashboardState>;

// The state behind the synchronisation page: the queue, the open server conflicts and the last run,
// with the page's actions (synchronise now, retry or discard an entry, resolve a conflict).
class SyncStatusController : public StateNotifier<SyncDashboardValue> {
public:
    struct Collaborators {
        std::shared_ptr<SyncService> sync;
        std::shared_ptr<OfflineQueue> queue;
        std::shared_ptr<SyncQueueService> queueService;
        std::shared_ptr<OfflineStore> store;
        std::shared_ptr<PosInvoiceLocalRepository> invoices;
        std::shared_ptr<SyncConflictApi> conflicts;
        std::shared_ptr<PosBootstrapController> bootstrap; // optional
        // Whose word deletes an unsent sale, void or refund; without it such entries are kept.
        std::shared_ptr<EmployeeSessionController> employees;
    };

    // Codes of the refusals the page words itself.
    static inline const QString discardNeedsSettingsAccess = QStringLiteral("discard_needs_settings_access");
    static inline const QString resolveNeedsSettingsAccess = QStringLiteral("resolve_needs_settings_access");

    explicit SyncStatusController(Collaborators collaborators);

    QCoro::Task<> build();
    QCoro::Task<> refresh();
    // Each publishes the fresh state when done; errors become the state and are raised.
    QCoro::Task<> syncNow();
    QCoro::Task<> retryItem(QString id);
    // Deletes a failed, blocked, pending or conflicting entry. A sale, void or refund the server never
    // received (QueueEntryLoss) goes only when the active employee holds `accessSettings`; else the
    // entry stays and a forbidden AppException with the code discardNeedsSettingsAccess is raised.
    QCoro::Task<> discardItem(QString id);
    // strategy: "server_wins", "client_wins" or "manual" (with a payload). Conflicts of a kind of
    // record this terminal does not keep are refused before anything is sent, and so is every
    // resolution unless the active employee holds `accessSettings` (forbidden, with the code
    // resolveNeedsSettingsAccess): a winner overwrites records and drops queued entries.
    QCoro::Task<> resolveConflict(SyncConflictRecord record, QString strategy, std::optional<Json> payload);

private:
    QCoro::Task<SyncDashboardState> load(bool syncing);
    QCoro::Task<> publishLoaded();
    QCoro::Task<> syncAndReload();
    QCoro::Task<> storeWinner(SyncConflictRecord record, Json winner);
    QCoro::Task<> removeConflictingEntries(SyncConflictRecord record);
    void setBusy();

    Collaborators _c;
};

extern const Provider<SyncStatusController> syncStatusControllerProvider;

} // namespace tpos
