#pragma once

#include "features/staff/models/employee.h"

#include <optional>
#include <vector>

namespace tpos::testing {

// Who tries an action that needs a permission, and whether the action may run for them.
struct PermissionCase {
    const char* who;
    std::optional<Employee> employee;
    bool allowed;
};

inline Employee employeeWith(const char* id, const char* role, std::optional<EmployeeFlag> flag,
                             bool active = true) {
    Employee employee;
    employee.id = QString::fromLatin1(id);
    employee.name = QStringLiteral("Staff %1").arg(employee.id);
    employee.role = QString::fromLatin1(role);
    employee.active = active;
    employee.permissions[static_cast<std::size_t>(EmployeeFlag::sell)] = true;
    if (flag) employee.permissions[static_cast<std::size_t>(*flag)] = true;
    return employee;
}

// Nobody at the terminal, a cashier who only sells, a cashier holding the flag, an inactive
// employee holding it, and a manager by role alone.
inline std::vector<PermissionCase> permissionCases(EmployeeFlag flag) {
    return {
        {"nobody", std::nullopt, false},
        {"a cashier who only sells", employeeWith("61", "cashier", std::nullopt), false},
        {"a cashier holding the permission", employeeWith("62", "cashier", flag), true},
        {"an inactive employee holding it", employeeWith("63", "cashier", flag, false), false},
        {"a manager by role", employeeWith("64", "manager", std::nullopt), true},
    };
}

} // namespace tpos::testing
