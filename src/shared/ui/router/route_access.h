#pragma once

#include "features/staff/models/employee_permission.h"

#include <optional>

namespace tpos {

// What a route needs before its page shows, outermost first: a register context naming store,
// device and register; an active employee; a permission of that employee; an open shift where the
// register requires one (the selling pages); the right to open or close the shift as it stands (the
// shift page). The gates take the route's own path as the place to come back to.
//
// A route without a RouteAccess is closed: its page is refused to everyone. A route open to anyone
// says so with `open()`.
struct RouteAccess {
    bool registerContext = false;
    bool employee = false;
    std::optional<EmployeePermission> permission;
    bool shiftRequired = false;
    bool shiftPermission = false;
    // The page shows when the register context could not be loaded (the server refused it), rather
    // than the error: the staff selection, whose sign-out stays reachable whatever the server says.
    bool pageWithoutContext = false;

    // No gate: the start-up screen, the sign-in and the register set-up.
    static RouteAccess open() { return {}; }
    // A register context, nobody asked for (the employee management opened from the selection).
    static RouteAccess atRegister() { return {true}; }
    // An active employee at a set-up register.
    static RouteAccess employeeAtRegister() { return {true, true}; }
    // An active employee, whatever the register context (settings, daily inventory).
    static RouteAccess employeeOnly() { return {false, true}; }

    RouteAccess requiring(EmployeePermission needed) const;
    RouteAccess withOpenShift() const;
    RouteAccess withShiftPermission() const;
    RouteAccess showingPageWithoutContext() const;

    // Whether this employee passes the rules that refuse a person (the permission and the shift
    // right): exactly those whom the gates would show the page once the register is set up and
    // someone is active. The rules that send elsewhere instead (no register context, nobody active,
    // no open shift) are not refusals and are not asked here.
    bool letsIn(const std::optional<Employee>& employee, bool shiftOpen) const;

    bool operator==(const RouteAccess&) const = default;
};

} // namespace tpos
