#pragma once

#include "core/api/api_client.h"
#include "core/errors/app_exception.h"
#include "core/offline/offline_queue.h"
#include "core/offline/offline_store.h"
#include "core/utils/clock.h"
#include "core/utils/provider_container.h"
#include "core/utils/state_notifier.h"
#include "core/utils/uuid.h"
#include "features/register/models/pos_bootstrap.h"
#include "features/shift/models/shift_state.h"
#include "features/staff/models/employee.h"

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tpos {

class SyncService;

// The register's current shift: opened and closed on the server first, locally with a queue entry
// when the server cannot be reached (offline, time-out, 5xx). Refusals from the server reach the
// caller and change nothing. The state is the open shift, or the empty state when none is open.
class ShiftStatusController : public StateNotifier<ShiftState> {
public:
    static inline const QString currentCollection = QStringLiteral("shift");
    static inline const QString currentKey = QStringLiteral("current");
    static inline const QString historyCollection = QStringLiteral("shift_history");

    // What the controller reads from the rest of the terminal at the moment of each operation.
    struct Context {
        std::function<std::optional<PosBootstrap>()> registerContext;
        std::function<std::optional<Employee>()> activeEmployee;
        std::function<QString()> languageCode; // "ar" gives Arabic texts
    };

    ShiftStatusController(std::shared_ptr<ApiClient> api, std::shared_ptr<OfflineStore> store,
                          std::shared_ptr<OfflineQueue> queue, Context context,
                          std::shared_ptr<const Clock> clock = std::make_shared<SystemClock>(),
                          UuidGenerator newId = uuidV4);

    // The stored current shift, or the empty state.
    QCoro::Task<> restore();
    // Every shift this terminal opened or closed, newest opening first: one row per shift, also when
    // a close under the local id crossed the synchronisation that numbered the shift.
    QCoro::Task<std::vector<ShiftState>> history();
    // Both need an active employee whom the shift page lets do it (employeeMayChangeShift);
    // otherwise "shift_open_permission_required" or "shift_close_permission_required".
    // One operation at a time: an open or close while another runs is refused
    // ("shift_operation_in_progress"), so two openings can never both fall back to the register.
    QCoro::Task<ShiftOperationResult> openShift(Fils openingCashFils);
    // The notes go to the server as typed; they are stored and queued trimmed (none when blank).
    QCoro::Task<ShiftOperationResult> closeShift(Fils closingCashFils, QString notes);
    // An open or close is under way; `changed` is emitted when this turns.
    bool isBusy() const { return _busy; }
    // What a sale takes from the shift: the open shift, marked as closing while its close runs, so
    // that nothing is sold into a shift whose cash has been counted.
    SaleShift forSale() const;

    // The server has accepted the opening of the shift opened offline under `localId`, and the
    // stored records carry its number: the open shift takes the number too (keeping the local id
    // its sales carry) and no longer waits for the server.
    void adoptServerId(const QString& localId, const QString& serverId);
    // Follows the numbers that the synchronisation writes back (the provider does this), and sends
    // the queue through it before a close that would otherwise wait for the shift's sales.
    static void followSync(const std::shared_ptr<ShiftStatusController>& shifts, SyncService& sync);

    // The failures that make an operation fall back to the local path: no connection, a time-out,
    // or a server error of 500 and above.
    static bool isTransientFailure(std::exception_ptr failure);
    // The server's answer to a close that it already considers closed: 409 or 422 with the code
    // "shift_not_open" or "shift_already_closed". The close then completes here without a queue entry.
    static bool isAlreadyClosedAnswer(std::exception_ptr failure);

private:
    class BusyScope;
    // The number the stored current shift carries for the open shift, when the synchronisation
    // wrote it back while nothing told this controller.
    QCoro::Task<> adoptStoredNumber();
    QString message(const QString& code) const;
    AppException failure(const QString& code) const;
    // What the active employee may not do (forbidden): the shift page's own words for it.
    AppException refusal(const QString& code) const;
    QCoro::Task<> persistCurrent();
    QCoro::Task<> persistHistory(ShiftState shift);
    QCoro::Task<> completeLocalClose(ShiftState closed, bool queue);
    // True when nothing the close must follow (the shift's opening, its sales) waits in the queue.
    QCoro::Task<bool> salesSentBefore(ShiftState closed);

    std::shared_ptr<ApiClient> _api;
    std::shared_ptr<OfflineStore> _store;
    std::shared_ptr<OfflineQueue> _queue;
    Context _context;
    std::shared_ptr<const Clock> _clock;
    UuidGenerator _newId;
    // The synchronisation that followSync joined: a close sends the shift's waiting sales first.
    std::weak_ptr<SyncService> _sync;
    bool _busy = false;
    bool _closing = false;
};

extern const Provider<ShiftStatusController> shiftStatusControllerProvider;

} // namespace tpos
