#pragma once

#include "core/utils/provider_container.h"
#include "features/staff/models/employee_permission.h"

#include <QString>
#include <functional>
#include <optional>

namespace tpos {

// The employee working at the terminal, as a service reads it at the moment it acts.
using ActiveEmployeeSource = std::function<std::optional<Employee>()>;

// The process's active employee (activeEmployeeProvider), read when first asked. The container must
// outlive the source, as it does the services it holds.
ActiveEmployeeSource activeEmployeeSource(ProviderContainer& container);

// A service does only what a screen would offer the employee at the terminal, whoever calls it:
// unless an employee is active and holds the permission (employeeHasPermission), this raises a
// forbidden AppException with the action's code and its text (the row `textKey` of the translation
// table), before anything changes. A service given no source refuses too: it cannot tell who is asking.
void requireEmployeePermission(const ActiveEmployeeSource& activeEmployee, EmployeePermission permission,
                               const QString& code, const char* textKey);

} // namespace tpos
