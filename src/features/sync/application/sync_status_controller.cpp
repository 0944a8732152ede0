#include "features/sync/application/sync_status_controller.h"

#include "core/api/api_client.h"
#include "core/errors/app_exception.h"
#include "core/localization/translation_table.h"
#include "core/sync/local_conflict_record.h"
#include "core/sync/sync_queue_service.h"
#include "core/utils/json_read.h"
#include "features/invoices/data/pos_invoice_local_repository.h"
#include "features/register/application/pos_bootstrap_controller.h"
#include "features/staff/application/employee_permission_check.h"
#include "features/staff/application/employee_session_controller.h"
#include "features/staff/models/employee_permission.h"
#include "features/sync/application/queue_entry_loss.h"
#include "features/sync/data/sync_conflict_api.h"
#include "features/sync/data/sync_service.h"
#include "features/sync/models/sync_entity_collections.h"

#include <algorithm>
#include <stdexcept>

namespace tpos {

const Provider<SyncStatusController> syncStatusControllerProvider{
    "syncStatusController", [](ProviderContainer& container) -> std::shared_ptr<SyncStatusController> {
        SyncStatusController::Collaborators with;
        with.sync = container.read(syncServiceProvider);
        with.queue = container.read(offlineQueueProvider);
        with.queueService = container.read(syncQueueServiceProvider);
        with.store = container.read(offlineStoreProvider);
        with.invoices = container.read(posInvoiceLocalRepositoryProvider);
        with.conflicts = std::make_shared<SyncConflictApi>(container.read(apiClientProvider));
        with.bootstrap = container.read(posBootstrapControllerProvider);
        with.employees = container.read(activeEmployeeProvider);
        return std::make_shared<SyncStatusController>(std::move(with));
    }};

namespace {

const QString kShiftCurrent = QStringLiteral("shift");
const QString kCurrentKey = QStringLiteral("current");

int countWith(const std::vector<OfflineQueueEntry>& entries, SyncStatus status) {
    return static_cast<int>(
        std::count_if(entries.begin(), entries.end(),
                      [status](const OfflineQueueEntry& entry) { return entry.status == status; }));
}

Json mergedOver(const std::optional<Json>& stored, const Json& winner) {
    Json merged = stored && stored->is_object() ? *stored : Json::object();
    for (const auto& [key, value] : winner.items())
        merged[key] = value;
    return merged;
}

// A run with the register context reloaded from the server, its counts left to the dashboard.
QCoro::Task<> synchronizeForReload(std::shared_ptr<SyncService> sync) {
    auto run = sync->synchronize();
    co_await std::move(run);
}

} // namespace

int SyncDashboardState::pendingCount() const {
    return countWith(entries, SyncStatus::pending);
}
int SyncDashboardState::failedCount() const {
    return countWith(entries, SyncStatus::failed);
}
int SyncDashboardState::conflictCount() const {
    return conflicts.empty() ? countWith(entries, SyncStatus::conflict) : static_cast<int>(conflicts.size());
}

SyncStatusController::SyncStatusController(Collaborators collaborators)
    : StateNotifier<SyncDashboardValue>(SyncDashboardValue::loading()), _c(std::move(collaborators)) {
    if (!_c.sync || !_c.queue || !_c.queueService || !_c.store || !_c.invoices || !_c.conflicts)
        throw std::invalid_argument("SyncStatusController is missing a collaborator");
}

QCoro::Task<SyncDashboardState> SyncStatusController::load(bool syncing) {
    SyncDashboardState state;
    state.syncing = syncing;
    auto online = _c.sync->isOnline();
    state.isOnline = co_await std::move(online);
    const Json lastSync = co_await _c.store->getMetadata(QStringLiteral("last_sync_at"));
    state.lastSyncAt = JsonRead::asTime(lastSync);
    if (state.isOnline) {
        // A list the server cannot give (time-out, 5xx) shows as none; the queue still shows.
        try {
            auto list = _c.conflicts->listOpen();
            state.conflicts = co_await std::move(list);
        } catch (const std::exception&) {
            state.conflicts.clear();
        }
    }
    auto entries = _c.queue->all();
    state.entries = co_await std::move(entries);
    co_return state;
}

QCoro::Task<> SyncStatusController::publishLoaded() {
    auto task = load(false);
    SyncDashboardState loaded = co_await std::move(task);
    setState(SyncDashboardValue::data(std::move(loaded)));
}

QCoro::Task<> SyncStatusController::build() {
    auto task = publishLoaded();
    co_await std::move(task);
}

QCoro::Task<> SyncStatusController::refresh() {
    setState(SyncDashboardValue::loading(state().value()));
    std::exception_ptr failure;
    try {
        auto task = publishLoaded();
        co_await std::move(task);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) setState(SyncDashboardValue::error(errorDisplayText(failure)));
}

void SyncStatusController::setBusy() {
    if (!state().hasValue()) return;
    SyncDashboardState busy = *state().value();
    busy.syncing = true;
    setState(SyncDashboardValue::data(std::move(busy)));
}

QCoro::Task<> SyncStatusController::syncAndReload() {
    if (_c.bootstrap) {
        // The run reloads the register context from the server; the screens get that download.
        std::shared_ptr<SyncService> sync = _c.sync;
        auto reload = _c.bootstrap->refreshFromLocalAfter([sync]() { return synchronizeForReload(sync); });
        co_await std::move(reload);
    } else {
        auto run = _c.sync->synchronize();
        co_await std::move(run);
    }
    auto publish = publishLoaded();
    co_await std::move(publish);
}

QCoro::Task<> SyncStatusController::syncNow() {
    setBusy();
    std::exception_ptr failure;
    try {
        auto task = syncAndReload();
        co_await std::move(task);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        setState(SyncDashboardValue::error(errorDisplayText(failure)));
        std::rethrow_exception(failure);
    }
}

QCoro::Task<> SyncStatusController::retryItem(QString id) {
    const std::optional<OfflineQueueEntry> entry = co_await _c.queue->find(id);
    if (!entry) co_return;
    const SyncStatus status = entry->status;
    if (status != SyncStatus::failed && status != SyncStatus::pending && status != SyncStatus::blocked)
        co_return;
    auto retry = _c.queueService->retryManually(id);
    co_await std::move(retry);
    auto sync = syncNow();
    co_await std::move(sync);
}

QCoro::Task<> SyncStatusController::discardItem(QString id) {
    const std::optional<OfflineQueueEntry> entry = co_await _c.queue->find(id);
    if (!entry || entry->status == SyncStatus::syncing || entry->status == SyncStatus::synced) co_return;
    if (QueueEntryLoss::of(*entry).needsSettingsApproval()) {
        const std::optional<Employee> employee = _c.employees ? _c.employees->current() : std::nullopt;
        if (!employee || !employeeHasPermission(*employee, EmployeePermission::accessSettings)) {
            throw AppException(
                QStringLiteral("Only an employee allowed to change settings may delete an unsent "
                               "sale, void or refund."),
                AppExceptionType::forbidden, std::nullopt, discardNeedsSettingsAccess);
        }
    }
    co_await _c.queue->remove(id);
    co_await _c.store->remove(LocalConflictRecord::collection, id);
    auto publish = publishLoaded();
    co_await std::move(publish);
}

QCoro::Task<> SyncStatusController::storeWinner(SyncConflictRecord record, Json winner) {
    using Kind = SyncEntityCollections::ConflictTarget::Kind;
    const QString key = record.localKey();
    const auto target = SyncEntityCollections::conflictTarget(record.entityType);
    if (!target) co_return; // refused before the decision was sent
    switch (target->kind) {
    case Kind::invoice: {
        // On the invoice chain, over the stored record: keys the server's version lacks stay.
        PosInvoiceLocalRepository::RecordChange change = [winner](const std::optional<Json>& stored) {
            return std::optional<Json>(mergedOver(stored, winner));
        };
        auto write = _c.invoices->updateRecord(key, std::move(change));
        co_await std::move(write);
        break;
    }
    case Kind::customer:
    case Kind::shift: {
        const std::optional<Json> stored = co_await _c.store->get(target->collection, key);
        co_await _c.store->put(target->collection, key, mergedOver(stored, winner));
        if (target->kind == Kind::shift) {
            const std::optional<Json> current = co_await _c.store->get(kShiftCurrent, kCurrentKey);
            if (current && JsonRead::text(*current, {"shift_id"}) == key)
                co_await _c.store->put(kShiftCurrent, kCurrentKey, mergedOver(current, winner));
        }
        break;
    }
    case Kind::serverEntity: co_await _c.store->put(target->collection, key, winner); break;
    }
}

QCoro::Task<> SyncStatusController::removeConflictingEntries(SyncConflictRecord record) {
    // Only the entry that conflicted: a later void or refund of the same invoice still has to go.
    const QString key = record.localKey();
    auto read = _c.queue->all();
    const std::vector<OfflineQueueEntry> entries = co_await std::move(read);
    for (const OfflineQueueEntry& entry : entries) {
        bool conflicting = !record.uuid.isEmpty() && entry.id == record.uuid;
        if (!conflicting && entry.status == SyncStatus::conflict) {
            conflicting = (!key.isEmpty() && entry.entityUuid == key) ||
                          (record.entityUuid && entry.payloadText("entity_uuid") == *record.entityUuid);
        }
        if (conflicting) co_await _c.queue->remove(entry.id);
    }
}

QCoro::Task<> SyncStatusController::resolveConflict(SyncConflictRecord record, QString strategy,
                                                    std::optional<Json> payload) {
    std::shared_ptr<EmployeeSessionController> employees = _c.employees;
    requireEmployeePermission([employees] { return employees ? employees->current() : std::nullopt; },
                              EmployeePermission::accessSettings, resolveNeedsSettingsAccess,
                              screenKey("permissionRefusedConflictResolution"));
    if (strategy != QLatin1String("server_wins") && strategy != QLatin1String("client_wins") &&
        strategy != QLatin1String("manual")) {
        throw std::invalid_argument(("Invalid argument (strategy): " + strategy).toStdString());
    }
    if (strategy == QLatin1String("manual") && !payload)
        throw std::invalid_argument("Invalid argument (payload): Must not be null");
    if (!SyncEntityCollections::conflictTarget(record.entityType)) {
        throw AppException(
            QStringLiteral("This terminal keeps no record of type \"%1\"").arg(record.entityType),
            AppExceptionType::validation, std::nullopt, QStringLiteral("unsupported_conflict_entity_type"));
    }

    setBusy();
    std::exception_ptr failure;
    try {
        auto send = _c.conflicts->resolve(record, strategy, payload);
        co_await std::move(send);
        const Json winner = strategy == QLatin1String("server_wins")   ? record.serverPayload
                            : strategy == QLatin1String("client_wins") ? record.clientPayload
                                                                       : *payload;
        const QString key = record.localKey();
        if (!key.isEmpty() && winner.is_object() && !winner.empty()) {
            auto write = storeWinner(record, winner);
            co_await std::move(write);
        }
        auto remove = removeConflictingEntries(record);
        co_await std::move(remove);
        for (const QString& conflictKey : {record.id, record.uuid, key}) {
            if (!conflictKey.isEmpty())
                co_await _c.store->remove(LocalConflictRecord::collection, conflictKey);
        }
        auto reload = syncAndReload();
        co_await std::move(reload);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        setState(SyncDashboardValue::error(errorDisplayText(failure)));
        std::rethrow_exception(failure);
    }
}

} // namespace tpos
