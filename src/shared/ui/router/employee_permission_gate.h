#pragma once

#include "core/utils/async_value.h"
#include "shared/ui/router/access_gate.h"

namespace tpos {

// Shows its page only to an active employee who holds a permission. The employee record and the
// permission rules live with the staff feature; this gate takes their answer as a function:
// loading while the active employee loads, an error when that failed, else whether there is an
// active employee holding the permission (false without an employee). Connect `watch` to the
// active-employee state so a change of employee or permission takes effect at once.
class EmployeePermissionGate : public AccessGate {
    Q_OBJECT
public:
    using PermissionCheck = std::function<AsyncValue<bool>()>;

    EmployeePermissionGate(PermissionCheck check, PageFactory page, QWidget* parent = nullptr);

    // The refusal page: a lock, "You do not have permission to access this page" and a hint.
    static QWidget* buildDeniedPage(QWidget* parent);
};

} // namespace tpos
