#pragma once

#include "features/register/application/pos_bootstrap_controller.h"
#include "features/shift/application/shift_status_controller.h"
#include "features/staff/application/employee_session_controller.h"
#include "shared/ui/router/access_gate.h"

#include <memory>

namespace tpos {

class PeriodicSyncController;

// The access rules of the terminal's pages. Each one watches shared state and either shows the page
// it wraps or sends the user to the page that resolves what is missing, handing over the route's own
// path to come back to ("/register?returnTo=%2Fpos%2Fretail"). Navigation happens after the frame and
// replaces the current location.

// The page needs a register context that names a store, a device and a register; otherwise the
// register set-up.
class RegisterContextGate : public AccessGate {
    Q_OBJECT
public:
    // `pageOnError`: a context that could not be loaded shows the page instead of the error.
    RegisterContextGate(std::shared_ptr<PosBootstrapController> context, QString returnTo, PageFactory page,
                        QWidget* parent = nullptr, bool pageOnError = false);

    // "/register?returnTo=" plus the encoded path.
    static QString setupLocation(const QString& returnTo);
    static GateDecision decide(const PosBootstrapState& state, const QString& returnTo,
                               std::function<void()> retry, bool pageOnError = false);
};

// The page needs an active employee; otherwise the employee selection.
class EmployeeRequiredGate : public AccessGate {
    Q_OBJECT
public:
    EmployeeRequiredGate(std::shared_ptr<EmployeeSessionController> employees, PageFactory page,
                         QWidget* parent = nullptr);

    static GateDecision decide(const ActiveEmployeeState& state, std::function<void()> retry);
};

// A selling page needs an open shift where the register requires one; otherwise the shift page.
// While it shows its page, the periodic synchronisation runs.
class ShiftRequiredGate : public AccessGate {
    Q_OBJECT
public:
    struct Sources {
        std::shared_ptr<EmployeeSessionController> employees;
        std::shared_ptr<PosBootstrapController> context;
        std::shared_ptr<ShiftStatusController> shift;
        std::shared_ptr<PeriodicSyncController> periodicSync;
    };

    ShiftRequiredGate(Sources sources, QString returnTo, PageFactory page, QWidget* parent = nullptr);
    ~ShiftRequiredGate() override;

    // "/shift?returnTo=" plus the encoded path.
    static QString shiftLocation(const QString& returnTo);
    static GateDecision decide(const ActiveEmployeeState& employee, const PosBootstrapState& context,
                               const ShiftState& shift, const QString& returnTo,
                               std::function<void()> retryContext);

private:
    // Starts or stops the periodic synchronisation as the page appears or goes.
    void followSellingPage();

    Sources _sources;
    bool _syncing = false;
};

// The shift page needs an employee allowed to open the shift (none open) or to close it (one open);
// managers and admins may always. Otherwise a lock card with the way back to the dashboard.
class ShiftPermissionGate : public AccessGate {
    Q_OBJECT
public:
    ShiftPermissionGate(std::shared_ptr<EmployeeSessionController> employees,
                        std::shared_ptr<ShiftStatusController> shift, PageFactory page,
                        QWidget* parent = nullptr);

    static GateDecision decide(const ActiveEmployeeState& employee, const ShiftState& shift);
    static QWidget* buildLockCard(bool shiftOpen, QWidget* parent);
};

} // namespace tpos
