#include "shared/ui/router/route_access.h"

namespace tpos {

RouteAccess RouteAccess::requiring(EmployeePermission needed) const {
    RouteAccess access = *this;
    access.permission = needed;
    return access;
}

RouteAccess RouteAccess::withOpenShift() const {
    RouteAccess access = *this;
    access.shiftRequired = true;
    return access;
}

RouteAccess RouteAccess::withShiftPermission() const {
    RouteAccess access = *this;
    access.shiftPermission = true;
    return access;
}

RouteAccess RouteAccess::showingPageWithoutContext() const {
    RouteAccess access = *this;
    access.pageWithoutContext = true;
    return access;
}

bool RouteAccess::letsIn(const std::optional<Employee>& employee, bool shiftOpen) const {
    if (permission && !(employee && employeeHasPermission(*employee, *permission))) return false;
    if (shiftPermission && !(employee && employeeMayChangeShift(*employee, shiftOpen))) return false;
    return true;
}

} // namespace tpos
