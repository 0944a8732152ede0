#include "features/shift/application/shift_status_controller.h"

#include "core/localization/locale_notifier.h"
#include "core/sync/sync_queue_service.h"
#include "core/utils/json_read.h"
#include "features/register/application/pos_bootstrap_controller.h"
#include "features/shift/application/shift_messages.h"
#include "features/staff/application/employee_session_controller.h"
#include "features/staff/models/employee_permission.h"
#include "features/sync/data/sync_service.h"

#include <QRegularExpression>
#include <algorithm>
#include <map>

namespace tpos {

const Provider<ShiftStatusController> shiftStatusControllerProvider{
    "shiftStatusController", [](ProviderContainer& container) {
        // The register context is read when a shift is opened or closed, not when the controller is
        // built: the start-up restores the shift before it has judged the stored context, and
        // building the context's controller then would load it from the server and store that copy
        // over the one the start is about to judge.
        ProviderContainer* scope = &container;
        std::shared_ptr<EmployeeSessionController> session = container.read(activeEmployeeProvider);
        std::shared_ptr<LocaleNotifier> locale = container.read(localeStateProvider);
        ShiftStatusController::Context context;
        context.registerContext = [scope] { return scope->read(posBootstrapControllerProvider)->current(); };
        context.activeEmployee = [session] { return session->current(); };
        context.languageCode = [locale] { return locale->languageCode(); };
        auto controller = std::make_shared<ShiftStatusController>(
            container.read(apiClientProvider), container.read(offlineStoreProvider),
            container.read(offlineQueueProvider), std::move(context));
        ShiftStatusController::followSync(controller, *container.read(syncServiceProvider));
        return controller;
    }};

namespace {

const QString entityType = QStringLiteral("pos_shift");

bool isDecimalInteger(const QString& text) {
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    return digits.match(text).hasMatch();
}

Json integerOrNull(const QString& text) {
    if (!isDecimalInteger(text)) return nullptr;
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok);
    return ok ? Json(value) : Json(nullptr);
}

Json dinars(Fils fils) {
    return static_cast<double>(fils) / 1000.0;
}

Json timeOrNull(const std::optional<UtcTime>& time) {
    return time ? Json(time->toIsoString()) : Json(nullptr);
}

// The server's shift id: data "id", else the id of data "shift", else of data "data".
std::optional<QString> openedShiftId(const Json& data) {
    const auto idOf = [](const Json& object) -> std::optional<QString> {
        if (!object.is_object() || !object.contains("id") || object["id"].is_null()) return std::nullopt;
        std::optional<QString> text = JsonRead::asRawText(object["id"]);
        if (!text || text->isEmpty()) return std::nullopt;
        return text;
    };
    if (auto id = idOf(data)) return id;
    for (const char* nested : {"shift", "data"}) {
        if (data.is_object() && data.contains(nested)) {
            if (auto id = idOf(data[nested])) return id;
        }
    }
    return std::nullopt;
}

Json openPayload(const ShiftState& shift, const QString& registerId, const QString& employeeId) {
    Json payload = Json::object();
    payload["local_offline_uuid"] = shift.shiftId;
    payload["register_id"] = integerOrNull(registerId);
    payload["opening_cash_fils"] = shift.openingCashFils;
    payload["opening_cash"] = dinars(shift.openingCashFils);
    payload["employee_id"] = employeeId;
    payload["cashier_id"] = employeeId;
    payload["opened_at"] = timeOrNull(shift.openedAt);
    return payload;
}

Json closePayload(const ShiftState& closed) {
    static const QRegularExpression uuid(
        QStringLiteral("^[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}$"));
    const QString id = closed.shiftId.value_or(QString());
    const Fils cash = closed.closingCashFils.value_or(0);
    Json payload = Json::object();
    payload["local_offline_uuid"] = id;
    payload["shift_id"] = integerOrNull(id);
    // A shift opened offline and numbered since is named by both: its sales went out under the
    // local id.
    const QString local = closed.localId.value_or(QString());
    const QString named = uuid.match(id).hasMatch() ? id : local;
    payload["shift_uuid"] = uuid.match(named).hasMatch() ? Json(named) : Json(nullptr);
    payload["employee_id"] = JsonRead::textOrNull(closed.closedByEmployeeId);
    payload["cashier_id"] = JsonRead::textOrNull(closed.closedByEmployeeId);
    payload["closing_cash_fils"] = cash;
    payload["closing_cash"] = dinars(cash);
    payload["closed_at"] = timeOrNull(closed.closedAt);
    payload["notes"] = JsonRead::textOrNull(closed.closingNotes);
    return payload;
}

} // namespace

ShiftStatusController::ShiftStatusController(std::shared_ptr<ApiClient> api,
                                             std::shared_ptr<OfflineStore> store,
                                             std::shared_ptr<OfflineQueue> queue, Context context,
                                             std::shared_ptr<const Clock> clock, UuidGenerator newId)
    : _api(std::move(api)), _store(std::move(store)), _queue(std::move(queue)), _context(std::move(context)),
      _clock(std::move(clock)), _newId(std::move(newId)) {}

bool ShiftStatusController::isTransientFailure(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const AppException& error) {
        return error.isUnreachable();
    } catch (...) {
        return false;
    }
}

bool ShiftStatusController::isAlreadyClosedAnswer(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const AppException& error) {
        const QString code = error.code().value_or(QString());
        const int status = error.statusCode().value_or(0);
        return (status == 409 || status == 422) &&
               (code == QLatin1String("shift_not_open") || code == QLatin1String("shift_already_closed"));
    } catch (...) {
        return false;
    }
}

// Marks the controller busy for one operation (and closing, for a close) and says so to whoever
// watches; the end of the scope, normal or by an error, frees it.
class ShiftStatusController::BusyScope {
public:
    BusyScope(ShiftStatusController& owner, bool closing) : _owner(owner) {
        _owner._busy = true;
        _owner._closing = closing;
        Q_EMIT _owner.changed();
    }
    ~BusyScope() {
        _owner._busy = false;
        _owner._closing = false;
        Q_EMIT _owner.changed();
    }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    ShiftStatusController& _owner;
};

void ShiftStatusController::followSync(const std::shared_ptr<ShiftStatusController>& shifts,
                                       SyncService& sync) {
    shifts->_sync = sync.weak_from_this();
    const std::weak_ptr<ShiftStatusController> weak = shifts;
    sync.addShiftNumberedListener([weak](const QString& localId, const QString& serverId) {
        if (const std::shared_ptr<ShiftStatusController> controller = weak.lock())
            controller->adoptServerId(localId, serverId);
    });
}

void ShiftStatusController::adoptServerId(const QString& localId, const QString& serverId) {
    const ShiftState& current = state();
    if (!current.isOpen() || current.shiftId != localId || serverId.isEmpty()) return;
    ShiftState numbered = current;
    if (serverId != localId) {
        numbered.shiftId = serverId;
        numbered.localId = localId;
    }
    // The server has the opening: the shift no longer waits for it.
    numbered.syncPending = false;
    setState(numbered);
}

QCoro::Task<> ShiftStatusController::adoptStoredNumber() {
    const ShiftState held = state();
    if (!held.isOpen() || isDecimalInteger(*held.shiftId)) co_return;
    const std::optional<Json> stored = co_await _store->get(currentCollection, currentKey);
    if (!stored || !stored->is_object()) co_return;
    const ShiftState written = ShiftState::fromJson(*stored);
    if (written.localId == held.shiftId && written.shiftId) adoptServerId(*held.shiftId, *written.shiftId);
}

SaleShift ShiftStatusController::forSale() const {
    SaleShift shift = state().forSale();
    shift.closing = _closing && shift.open;
    return shift;
}

QString ShiftStatusController::message(const QString& code) const {
    const bool arabic = !_context.languageCode || _context.languageCode() == QLatin1String("ar");
    return localizedShiftMessage(code, arabic);
}

AppException ShiftStatusController::failure(const QString& code) const {
    return AppException(message(code), AppExceptionType::validation, std::nullopt, code);
}

AppException ShiftStatusController::refusal(const QString& code) const {
    return AppException(message(code), AppExceptionType::forbidden, std::nullopt, code);
}

QCoro::Task<> ShiftStatusController::restore() {
    const std::optional<Json> stored = co_await _store->get(currentCollection, currentKey);
    setState(stored && stored->is_object() ? ShiftState::fromJson(*stored) : ShiftState{});
}

QCoro::Task<std::vector<ShiftState>> ShiftStatusController::history() {
    const std::vector<Json> records = co_await _store->getAll(historyCollection);
    std::vector<ShiftState> shifts;
    shifts.reserve(records.size());
    for (const Json& record : records)
        shifts.push_back(ShiftState::fromJson(record));
    // A shift closed here under its local id while the synchronisation moved its record to the
    // server's number leaves two records: one row, under the number, closed when either is.
    std::map<QString, std::size_t> numberedByLocalId;
    for (std::size_t i = 0; i < shifts.size(); ++i) {
        if (shifts[i].localId && shifts[i].shiftId != shifts[i].localId)
            numberedByLocalId[*shifts[i].localId] = i;
    }
    std::vector<bool> merged(shifts.size(), false);
    for (std::size_t i = 0; i < shifts.size(); ++i) {
        if (!shifts[i].shiftId) continue;
        const auto numbered = numberedByLocalId.find(*shifts[i].shiftId);
        if (numbered == numberedByLocalId.end() || numbered->second == i) continue;
        ShiftState& keeper = shifts[numbered->second];
        if (!keeper.closedAt && shifts[i].closedAt) {
            ShiftState closed = shifts[i];
            closed.shiftId = keeper.shiftId;
            closed.localId = keeper.localId;
            keeper = closed;
        }
        merged[i] = true;
    }
    for (std::size_t i = shifts.size(); i-- > 0;) {
        if (merged[i]) shifts.erase(shifts.begin() + static_cast<std::ptrdiff_t>(i));
    }
    // A shift without an opening time sorts as the epoch, so it comes last.
    std::stable_sort(shifts.begin(), shifts.end(), [](const ShiftState& a, const ShiftState& b) {
        return a.openedAt.value_or(UtcTime()) > b.openedAt.value_or(UtcTime());
    });
    co_return shifts;
}

QCoro::Task<> ShiftStatusController::persistCurrent() {
    const Json record = state().toJson();
    auto write = _store->put(currentCollection, currentKey, record);
    co_await std::move(write);
}

QCoro::Task<> ShiftStatusController::persistHistory(ShiftState shift) {
    if (!shift.shiftId) co_return;
    const Json record = shift.toJson();
    auto write = _store->put(historyCollection, *shift.shiftId, record);
    co_await std::move(write);
}

QCoro::Task<ShiftOperationResult> ShiftStatusController::openShift(Fils openingCashFils) {
    if (_busy) throw failure(QStringLiteral("shift_operation_in_progress"));
    if (state().isOpen()) throw failure(QStringLiteral("shift_already_open"));
    const std::optional<PosBootstrap> context =
        _context.registerContext ? _context.registerContext() : std::nullopt;
    const std::optional<Employee> employee =
        _context.activeEmployee ? _context.activeEmployee() : std::nullopt;
    const QString registerId = context ? context->posRegister.id.trimmed() : QString();
    const QString employeeId = employee ? employee->id.trimmed() : QString();
    const QString employeeName = employee ? employee->name.trimmed() : QString();
    if (registerId.isEmpty()) throw failure(QStringLiteral("shift_register_required"));
    if (employeeId.isEmpty()) throw failure(QStringLiteral("shift_opening_employee_required"));
    if (!employeeMayChangeShift(*employee, false))
        throw refusal(QStringLiteral("shift_open_permission_required"));

    ShiftState local;
    local.shiftId = _newId();
    local.openedAt = _clock->now();
    local.openingCashFils = std::max<Fils>(0, openingCashFils);
    local.syncPending = true;
    local.openedByEmployeeId = employeeId;
    local.openedByEmployeeName = employeeName;

    const BusyScope busy(*this, false);
    std::exception_ptr error;
    try {
        auto request = _api->openShift(Json(employeeId), *local.shiftId, local.openingCashFils, registerId);
        const ApiEnvelope reply = co_await std::move(request);
        const std::optional<QString> serverId = openedShiftId(reply.data);
        if (!serverId) throw failure(QStringLiteral("shift_open_response_incomplete"));
        ShiftState online = local;
        online.shiftId = *serverId;
        online.syncPending = false;
        setState(online);
        co_await persistCurrent();
        {
            auto step = persistHistory(online);
            co_await std::move(step);
        }
        co_return ShiftOperationResult{false, message(QStringLiteral("shift_opened_successfully"))};
    } catch (...) {
        error = std::current_exception();
    }
    if (!isTransientFailure(error)) std::rethrow_exception(error);

    setState(local);
    co_await persistCurrent();
    {
        auto step = persistHistory(local);
        co_await std::move(step);
    }
    // The entry carries the register and employee the request was made for.
    const Json payload = openPayload(local, registerId, employeeId);
    auto enqueue = _queue->enqueue(entityType, *local.shiftId, QStringLiteral("open"), payload);
    co_await std::move(enqueue);
    co_return ShiftOperationResult{true, message(QStringLiteral("shift_opened_offline"))};
}

QCoro::Task<ShiftOperationResult> ShiftStatusController::closeShift(Fils closingCashFils, QString notes) {
    if (_busy) throw failure(QStringLiteral("shift_operation_in_progress"));
    if (!state().isOpen()) throw failure(QStringLiteral("shift_not_open"));
    const std::optional<Employee> employee =
        _context.activeEmployee ? _context.activeEmployee() : std::nullopt;
    const QString employeeId = employee ? employee->id.trimmed() : QString();
    const QString employeeName = employee ? employee->name.trimmed() : QString();
    if (employeeId.isEmpty()) throw failure(QStringLiteral("shift_closing_employee_required"));
    if (!employeeMayChangeShift(*employee, true))
        throw refusal(QStringLiteral("shift_close_permission_required"));

    const BusyScope busy(*this, true);
    // Closed under the server's number when it has one, so the history keeps one row.
    {
        auto adopting = adoptStoredNumber();
        co_await std::move(adopting);
    }
    ShiftState closed = state();
    closed.closedAt = _clock->now();
    closed.closingCashFils = std::max<Fils>(0, closingCashFils);
    closed.closedByEmployeeId = employeeId;
    closed.closedByEmployeeName = employeeName;
    const QString trimmedNotes = notes.trimmed();
    closed.closingNotes = trimmedNotes.isEmpty() ? std::nullopt : std::optional<QString>(trimmedNotes);
    const QString shiftId = *closed.shiftId;

    // A shift the server has never seen (local id) can only be closed through the queue.
    if (!isDecimalInteger(shiftId)) {
        {
            auto step = completeLocalClose(closed, true);
            co_await std::move(step);
        }
        co_return ShiftOperationResult{true, message(QStringLiteral("shift_closed_offline"))};
    }

    // Sales of this shift still waiting for the server go first: they are sent now, and what the
    // server has not accepted even then keeps the close waiting behind it in the queue instead of
    // being overtaken.
    bool nothingWaits = false;
    {
        auto checking = salesSentBefore(closed);
        nothingWaits = co_await std::move(checking);
    }
    if (!nothingWaits) {
        if (const std::shared_ptr<SyncService> sync = _sync.lock()) {
            try {
                auto sending = sync->synchronize(false);
                co_await std::move(sending);
            } catch (const std::exception&) {
                // Whatever did not go through keeps the close waiting.
            }
            auto checking = salesSentBefore(closed);
            nothingWaits = co_await std::move(checking);
        }
    }
    if (!nothingWaits) {
        closed.syncPending = true;
        {
            auto step = completeLocalClose(closed, true);
            co_await std::move(step);
        }
        co_return ShiftOperationResult{true, message(QStringLiteral("shift_closed_offline"))};
    }

    std::exception_ptr error;
    try {
        auto request = _api->closeShift(*closed.closingCashFils, Json(employeeId), notes, shiftId);
        co_await std::move(request);
    } catch (...) {
        error = std::current_exception();
    }
    if (!error) {
        {
            auto step = completeLocalClose(closed, false);
            co_await std::move(step);
        }
        co_return ShiftOperationResult{false, message(QStringLiteral("shift_closed_successfully"))};
    }
    // The server closed this shift already (from another terminal or the back-office): close it here
    // too, with nothing to queue, so the register can open the next one.
    if (isAlreadyClosedAnswer(error)) {
        {
            auto step = completeLocalClose(closed, false);
            co_await std::move(step);
        }
        co_return ShiftOperationResult{false, message(QStringLiteral("shift_already_closed"))};
    }
    // A refusal (403, 422 ...) is the server's answer, not a lost connection: the shift stays open.
    if (!isTransientFailure(error)) std::rethrow_exception(error);
    closed.syncPending = true;
    {
        auto step = completeLocalClose(closed, true);
        co_await std::move(step);
    }
    co_return ShiftOperationResult{true, message(QStringLiteral("shift_closed_offline"))};
}

QCoro::Task<bool> ShiftStatusController::salesSentBefore(ShiftState closed) {
    OfflineQueueEntry closing;
    closing.entityType = entityType;
    closing.operation = QStringLiteral("close");
    closing.entityUuid = *closed.shiftId;
    closing.payload = closePayload(closed);
    const OfflineQueueIndex* index = co_await _queue->index();
    co_return SyncQueueService::dependenciesSatisfied(closing, *index);
}

QCoro::Task<> ShiftStatusController::completeLocalClose(ShiftState closed, bool queue) {
    {
        auto step = persistHistory(closed);
        co_await std::move(step);
    }
    if (queue) {
        const Json payload = closePayload(closed);
        auto enqueue = _queue->enqueue(entityType, *closed.shiftId, QStringLiteral("close"), payload);
        co_await std::move(enqueue);
    }
    setState(ShiftState{});
    co_await persistCurrent();
}

} // namespace tpos
