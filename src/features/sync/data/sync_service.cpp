#include "features/sync/data/sync_service.h"

#include "core/api/api_client.h"
#include "core/errors/app_exception.h"
#include "core/errors/app_logger.h"
#include "core/sync/connectivity_monitor.h"
#include "core/sync/local_conflict_record.h"
#include "core/utils/detached_task.h"
#include "core/utils/json_read.h"
#include "core/utils/wake_signal.h"
#include "features/inventory/data/local_stock_repository.h"
#include "features/invoices/data/pos_invoice_local_repository.h"
#include "features/register/data/pos_bootstrap_repository.h"
#include "features/sync/data/pulled_register_context.h"
#include "features/sync/data/sync_error_log.h"
#include "features/sync/data/sync_pull.h"
#include "features/sync/data/sync_write_back.h"

#include <qcorosignal.h>

#include <map>
#include <optional>
#include <stdexcept>

namespace tpos {

const Provider<SyncService> syncServiceProvider{
    "syncService", [](ProviderContainer& container) -> std::shared_ptr<SyncService> {
        SyncService::Collaborators with;
        with.api = container.read(apiClientProvider);
        with.store = container.read(offlineStoreProvider);
        with.queue = container.read(offlineQueueProvider);
        with.connectivity = container.read(connectivityProvider);
        with.bootstrap = container.read(posBootstrapRepositoryProvider);
        with.invoices = container.read(posInvoiceLocalRepositoryProvider);
        with.stock = container.read(localStockRepositoryProvider);
        with.clock = std::make_shared<SystemClock>();
        return std::make_shared<SyncService>(std::move(with));
    }};

// One run, shared by every caller that asks while it is under way.
struct SyncService::Run {
    // The queue's count of changes (OfflineQueue::changesQueued) when the push last read it; none
    // when the run did not push (offline).
    std::optional<std::uint64_t> queueReadAt;
    bool done = false;
    SyncResult result;
    std::exception_ptr error;
    WakeSignal finished;
};

namespace {

const QString kLastSyncAt = QStringLiteral("last_sync_at");
const QString kLastBootstrapRefreshAt = QStringLiteral("last_bootstrap_refresh_at");
const QString kResultMissing = QStringLiteral("sync_result_missing_or_not_processed");

Json objectAt(const Json& object, const char* key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_object() ? *it : Json::object();
}

Json decimalIdOf(const Json& object) {
    const auto text = JsonRead::text(object, {"id"});
    if (!text) return Json();
    bool ok = false;
    const qlonglong id = text->toLongLong(&ok, 10);
    return ok ? Json(id) : Json();
}

Json pushBody(const std::vector<OfflineQueueEntry>& entries, const Json& device, const Json& registerObject) {
    Json body = Json::object();
    body["device_id"] = decimalIdOf(device);
    const auto code = JsonRead::text(device, {"serial_number", "device_code"});
    body["device_code"] = code ? Json(*code) : Json();
    body["register_id"] = decimalIdOf(registerObject);
    Json items = Json::array();
    for (const OfflineQueueEntry& entry : entries) {
        Json item = Json::object();
        item["uuid"] = entry.id;
        item["idempotency_key"] = entry.idempotencyKey;
        item["entity_type"] = entry.entityType;
        item["entity_uuid"] = entry.entityUuid;
        item["operation"] = entry.operation;
        item["payload"] = entry.payload;
        item["client_timestamp"] = entry.createdAt.toIsoString();
        items.push_back(std::move(item));
    }
    body["items"] = std::move(items);
    return body;
}

// The stored context's members but its products, for the device and register a push names. The
// copy the start has just read is not decoded again; any other is decoded on a worker.
QCoro::Task<std::optional<Json>>
readPushContextMembers(std::shared_ptr<OfflineStore> store,
                       std::shared_ptr<PosBootstrapRepository> registerContext) {
    if (registerContext) {
        const std::optional<std::string> text =
            co_await store->getText(PosBootstrapRepository::collection, PosBootstrapRepository::activeKey);
        if (!text) co_return std::nullopt;
        if (std::optional<Json> members = registerContext->membersIfLastRead(*text)) co_return members;
    }
    auto reading = PulledRegisterContext::storedMembers(std::move(store));
    co_return co_await std::move(reading);
}

} // namespace

SyncService::SyncService(Collaborators collaborators, Limits limits)
    : _c(std::move(collaborators)), _limits(limits) {
    if (!_c.api || !_c.store || !_c.queue || !_c.connectivity || !_c.invoices || !_c.stock || !_c.clock)
        throw std::invalid_argument("SyncService is missing a collaborator");
    _queueService = std::make_shared<SyncQueueService>(_c.queue, _c.clock);
    _errors = std::make_shared<SyncErrorLog>(_c.store, _c.clock);
    _writeBack = std::make_shared<SyncWriteBack>(_c.store, _c.invoices, _c.stock, _c.clock);
    _pull = std::make_shared<SyncPull>(_c.api, _c.store, _c.stock, _errors, _c.clock);
}

SyncService::~SyncService() = default;

QCoro::Task<bool> SyncService::isOnline() {
    co_return _c.connectivity->hasConnection();
}

bool SyncService::isTransportFailure(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const AppException& failure) {
        switch (failure.type()) {
        case AppExceptionType::offline:
        case AppExceptionType::timeout:
        case AppExceptionType::unauthorized:
        case AppExceptionType::forbidden:
        case AppExceptionType::server:
        case AppExceptionType::invalidResponse: return true;
        default: break;
        }
        const auto status = failure.statusCode();
        return status && (*status >= 500 || *status == 408 || *status == 429);
    } catch (...) {
        return false;
    }
}

QCoro::Task<SyncResult> SyncService::synchronize(bool refreshBootstrap) {
    // The changes queued before this call; the run that answers it must have read the queue after
    // them. One that read it earlier (a void made on the invoice list while the run pulled) may
    // not have pushed them: its caller goes on to the next run, started once it has ended and
    // shared by every caller in the same case.
    const std::uint64_t asked = _c.queue->changesQueued();
    for (;;) {
        std::shared_ptr<Run> run = _inFlight;
        if (!run) {
            run = std::make_shared<Run>();
            _inFlight = run;
            auto body = [self = shared_from_this(), run, refreshBootstrap]() -> QCoro::Task<> {
                try {
                    auto task = self->runOnce(refreshBootstrap, run);
                    run->result = co_await std::move(task);
                } catch (...) {
                    run->error = std::current_exception();
                }
                run->done = true;
                if (self->_inFlight == run) self->_inFlight.reset();
                // A copy: a listener may add another while this one runs.
                const std::vector<RunFinishedListener> listeners = self->_runFinished;
                for (const RunFinishedListener& listener : listeners)
                    listener();
                run->finished.wake();
            };
            runDetached(QStringLiteral("sync.run"), std::move(body));
        }
        if (!run->done) co_await qCoro(&run->finished, &WakeSignal::woken);
        if (run->error) std::rethrow_exception(run->error);
        if (!run->queueReadAt || *run->queueReadAt >= asked) co_return run->result;
    }
}

QCoro::Task<SyncResult> SyncService::runOnce(bool refreshBootstrap, std::shared_ptr<Run> run) {
    SyncResult result;
    const bool online = co_await isOnline();
    if (!online) co_return result;
    // A 401 signs the account out while the run goes on; the token it echoes must still be blanked
    // in every record the run writes afterwards.
    const ApiClient::TokenHold tokens = _c.api->holdTokens();

    // Decoded away from the UI thread: with a large catalogue the context is tens of megabytes.
    auto reading = readPushContextMembers(_c.store, _c.bootstrap);
    const std::optional<Json> context = co_await std::move(reading);
    const Json device = context ? objectAt(*context, "device") : Json::object();
    const Json registerObject = context ? objectAt(*context, "register") : Json::object();

    for (int batchNumber = 0; batchNumber < _limits.maxBatches; ++batchNumber) {
        auto dueTask = _queueService->pending();
        std::vector<OfflineQueueEntry> due = co_await std::move(dueTask);
        // pending() awaits nothing after it has read the queue, so nothing was queued in between.
        run->queueReadAt = _c.queue->changesQueued();
        if (due.empty()) break;
        if (due.size() > static_cast<std::size_t>(_limits.batchSize)) due.resize(_limits.batchSize);
        std::vector<OfflineQueueEntry> batch;
        batch.reserve(due.size());
        for (const OfflineQueueEntry& entry : due) {
            OfflineQueueEntry::Changes changes;
            changes.clearErrorMessage = true;
            changes.clearNextAttemptAt = true;
            OfflineQueueEntry sending = entry.copyWith(SyncStatus::syncing, changes);
            co_await _c.queue->update(sending);
            batch.push_back(std::move(sending));
        }
        auto tally = std::make_shared<Tally>();
        auto push = pushBatch(std::move(batch), device, registerObject, tally);
        co_await std::move(push);
        result += tally->counts;
        if (tally->unreachable) break;
        if (tally->counts.pushed == 0 && tally->counts.conflicts == 0) break;
    }

    std::exception_ptr pullError;
    try {
        auto pull = _pull->run();
        result.pulled = co_await std::move(pull);
    } catch (...) {
        pullError = std::current_exception();
    }
    if (pullError) {
        result.pulled = 0;
        ++result.failed;
        auto record = _errors->record(QStringLiteral("pull"), errorDisplayText(pullError));
        co_await std::move(record);
    }

    if (refreshBootstrap && _c.bootstrap) {
        std::exception_ptr reloadError;
        try {
            auto load = _c.bootstrap->load();
            co_await std::move(load);
        } catch (...) {
            reloadError = std::current_exception();
        }
        if (reloadError) {
            ++result.failed;
            auto record = _errors->record(QStringLiteral("bootstrap_refresh"), errorDisplayText(reloadError));
            co_await std::move(record);
        } else {
            co_await _c.store->setMetadata(kLastBootstrapRefreshAt, _c.clock->now().toIsoString());
        }
    }

    co_await _c.store->setMetadata(kLastSyncAt, _c.clock->now().toIsoString());
    if (result.failed == 0) co_await _c.store->setMetadata(SyncErrorLog::lastErrorKey, Json());
    if (result.failed > 0 || result.conflicts > 0) {
        AppLogger::log(QStringLiteral("sync.failed pushed=%1 pulled=%2 failed=%3 conflicts=%4")
                           .arg(result.pushed)
                           .arg(result.pulled)
                           .arg(result.failed)
                           .arg(result.conflicts));
    }
    co_return result;
}

QCoro::Task<> SyncService::pushBatch(std::vector<OfflineQueueEntry> batch, Json device, Json registerObject,
                                     std::shared_ptr<Tally> tally) {
    std::exception_ptr batchError;
    try {
        auto whole = pushEntries(batch, device, registerObject, tally);
        co_await std::move(whole);
    } catch (...) {
        batchError = std::current_exception();
    }
    if (!batchError) co_return;
    {
        auto record = _errors->record(QStringLiteral("push_batch"), errorDisplayText(batchError));
        co_await std::move(record);
    }

    // One entry at a time, so one bad entry cannot hold back the others; but once a send cannot
    // reach the server, the rest would only wait for the same time-out.
    QString unreachableText;
    for (const OfflineQueueEntry& entry : batch) {
        if (tally->settled.count(entry.id)) continue;
        if (tally->unreachable) {
            auto mark = _queueService->markUnreachable(entry, unreachableText);
            co_await std::move(mark);
            tally->settled.insert(entry.id);
            ++tally->counts.failed;
            continue;
        }
        std::exception_ptr itemError;
        try {
            std::vector<OfflineQueueEntry> single{entry};
            auto one = pushEntries(std::move(single), device, registerObject, tally);
            co_await std::move(one);
        } catch (...) {
            itemError = std::current_exception();
        }
        if (!itemError) continue;
        const QString text = errorDisplayText(itemError);
        if (isTransportFailure(itemError)) {
            tally->unreachable = true;
            unreachableText = text;
            auto mark = _queueService->markUnreachable(entry, text);
            co_await std::move(mark);
        } else {
            auto mark = _queueService->markFailed(entry, text);
            co_await std::move(mark);
        }
        tally->settled.insert(entry.id);
        ++tally->counts.failed;
        auto record = _errors->record(QStringLiteral("push_item"), text, entry.id);
        co_await std::move(record);
    }
}

QCoro::Task<> SyncService::pushEntries(std::vector<OfflineQueueEntry> entries, Json device,
                                       Json registerObject, std::shared_ptr<Tally> tally) {
    auto request = _c.api->pushPosSync(pushBody(entries, device, registerObject));
    const ApiEnvelope reply = co_await std::move(request);
    const auto resultsAt = reply.data.find("results");
    Json results = Json::array();
    if (resultsAt != reply.data.end() && !resultsAt->is_null()) {
        if (!resultsAt->is_array())
            throw AppException(QStringLiteral("The sync reply's results are not a list"),
                               AppExceptionType::invalidResponse);
        results = *resultsAt;
    }
    std::map<QString, Json> byUuid;
    for (const Json& result : results) {
        if (!result.is_object()) continue;
        if (const auto uuid = JsonRead::rawText(result, "uuid")) byUuid[*uuid] = result;
    }

    for (const OfflineQueueEntry& entry : entries) {
        if (tally->settled.count(entry.id)) continue;
        const auto found = byUuid.find(entry.id);
        const Json result = found != byUuid.end() ? found->second : Json();
        const QString status = JsonRead::rawText(result, "status").value_or(QString());
        if (status == QLatin1String("processed") || status == QLatin1String("synced")) {
            auto settle = settleAccepted(entry, result);
            co_await std::move(settle);
            ++tally->counts.pushed;
        } else if (status == QLatin1String("conflict")) {
            auto settle = settleConflict(entry, result);
            co_await std::move(settle);
            ++tally->counts.conflicts;
        } else {
            const QString error = JsonRead::rawText(result, "error").value_or(kResultMissing);
            auto mark = _queueService->markFailed(entry, error);
            co_await std::move(mark);
            ++tally->counts.failed;
            auto record = _errors->record(QStringLiteral("push_result"), error, entry.id);
            co_await std::move(record);
        }
        tally->settled.insert(entry.id);
    }
}

QCoro::Task<> SyncService::settleAccepted(OfflineQueueEntry entry, Json result) {
    // The answer first: a crash before the entry is marked leaves it "syncing", so it is sent again
    // and the server's repeated answer is written again. The other order could leave an invoice
    // without its server number for ever.
    auto writeBack = _writeBack->apply(entry, result);
    co_await std::move(writeBack);
    if (entry.entityType == QLatin1String("pos_shift") && entry.operation == QLatin1String("open")) {
        // The opening is accepted: the shift is no longer waiting for the server, with or without
        // a new number.
        const QString serverId = JsonRead::rawText(result, "entity_id").value_or(QString());
        const QString numbered = serverId.isEmpty() ? entry.entityUuid : serverId;
        // A copy: a listener may add another while this one runs.
        const std::vector<ShiftNumberedListener> listeners = _shiftNumbered;
        for (const ShiftNumberedListener& listener : listeners)
            listener(entry.entityUuid, numbered);
    }
    OfflineQueueEntry::Changes changes;
    changes.clearErrorMessage = true;
    changes.clearNextAttemptAt = true;
    changes.clearBlockedReason = true;
    co_await _c.queue->update(entry.copyWith(SyncStatus::synced, changes));
}

QCoro::Task<> SyncService::settleConflict(OfflineQueueEntry entry, Json result) {
    OfflineQueueEntry::Changes changes;
    changes.attempts = entry.attempts + 1;
    changes.clearNextAttemptAt = true;
    if (const auto error = JsonRead::rawText(result, "error"))
        changes.errorMessage = SyncQueueService::safeError(*error);
    co_await _c.queue->update(entry.copyWith(SyncStatus::conflict, changes));
    const Json record = LocalConflictRecord::forPushResult(
        entry, result.is_object() ? result : Json::object(), _c.clock->now());
    co_await _c.store->put(LocalConflictRecord::collection, entry.id, record);
}

} // namespace tpos
