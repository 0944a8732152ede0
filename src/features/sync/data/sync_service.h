#pragma once

#include "core/offline/offline_queue.h"
#include "core/offline/offline_store.h"
#include "core/sync/sync_queue_service.h"
#include "core/sync/sync_result.h"
#include "core/utils/clock.h"
#include "core/utils/provider_container.h"

#include <qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <set>
#include <vector>

namespace tpos {

class ApiClient;
class ConnectivityMonitor;
class LocalStockRepository;
class PosBootstrapRepository;
class PosInvoiceLocalRepository;
class SyncErrorLog;
class SyncPull;
class SyncWriteBack;

// How much one run pushes: at most maxBatches requests of at most batchSize entries (more only
// through the one-by-one fallback).
struct SyncPushLimits {
    int batchSize = 100;
    int maxBatches = 100;
};

// The synchronisation engine: pushes the outbound queue in batches, writes the server's answers
// back into the local records, pulls the server's changes, optionally reloads the register context,
// and stamps the run. One run at a time: callers during a run share it and its result, unless the
// run read the queue before a change the caller had queued (a void made while the run pulled): that
// caller gets the next run, started when this one ends and shared by every caller in that case.
//
// Every sale reaches the server once: each entry carries its idempotency key (the server answers a
// repeated key with its first result), an answer is written back before the entry is marked synced,
// and an entry left "syncing" by a crash goes out again in the next run.
class SyncService : public std::enable_shared_from_this<SyncService> {
public:
    struct Collaborators {
        std::shared_ptr<ApiClient> api;
        std::shared_ptr<OfflineStore> store;
        std::shared_ptr<OfflineQueue> queue;
        std::shared_ptr<ConnectivityMonitor> connectivity;
        std::shared_ptr<PosBootstrapRepository> bootstrap; // optional: without it no context reload
        std::shared_ptr<PosInvoiceLocalRepository> invoices;
        std::shared_ptr<LocalStockRepository> stock;
        std::shared_ptr<const Clock> clock;
    };
    using Limits = SyncPushLimits;

    explicit SyncService(Collaborators collaborators, Limits limits = {});
    ~SyncService();

    QCoro::Task<SyncResult> synchronize(bool refreshBootstrap = true);
    // False only when the platform reports no network connection; asks no server.
    QCoro::Task<bool> isOnline();
    bool isRunning() const { return static_cast<bool>(_inFlight); }

    // Told when the server has accepted the opening of a shift opened offline, once the stored shift
    // records carry its number: the shift's local id and the server's id (the local id again when
    // the server kept it).
    using ShiftNumberedListener = std::function<void(const QString& localId, const QString& serverId)>;
    void addShiftNumberedListener(ShiftNumberedListener listener) {
        _shiftNumbered.push_back(std::move(listener));
    }
    // Told after every run, whatever its outcome: the queue may have changed under anything that
    // counts it.
    using RunFinishedListener = std::function<void()>;
    void addRunFinishedListener(RunFinishedListener listener) { _runFinished.push_back(std::move(listener)); }

    // A failure that says nothing about the entry itself: the request never got an answer for it
    // (no connection, time-out, 5xx, a refused token or register, an unreadable reply).
    static bool isTransportFailure(const std::exception_ptr& error);

private:
    struct Run;
    struct Tally {
        SyncResult counts;
        std::set<QString> settled; // entries decided in this batch
        bool unreachable = false;  // a send could not reach the server: the push stops
    };

    QCoro::Task<SyncResult> runOnce(bool refreshBootstrap, std::shared_ptr<Run> run);
    QCoro::Task<> pushBatch(std::vector<OfflineQueueEntry> batch, Json device, Json registerObject,
                            std::shared_ptr<Tally> tally);
    QCoro::Task<> pushEntries(std::vector<OfflineQueueEntry> entries, Json device, Json registerObject,
                              std::shared_ptr<Tally> tally);
    QCoro::Task<> settleAccepted(OfflineQueueEntry entry, Json result);
    QCoro::Task<> settleConflict(OfflineQueueEntry entry, Json result);

    Collaborators _c;
    Limits _limits;
    std::shared_ptr<SyncQueueService> _queueService;
    std::shared_ptr<SyncErrorLog> _errors;
    std::shared_ptr<SyncWriteBack> _writeBack;
    std::shared_ptr<SyncPull> _pull;
    std::shared_ptr<Run> _inFlight;
    std::vector<ShiftNumberedListener> _shiftNumbered;
    std::vector<RunFinishedListener> _runFinished;
};

extern const Provider<SyncService> syncServiceProvider;

} // namespace tpos
