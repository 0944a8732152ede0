#pragma once

#include "features/staff/models/employee.h"

#include <QString>
#include <functional>
#include <vector>

namespace tpos {

// The status filter of the staff page.
enum class EmployeeFilter { all, active, inactive };

// The staff page's header figures, always over the whole list (never the filtered one).
struct EmployeeCounts {
    int total = 0;
    int active = 0;
    int inactive = 0;

    static EmployeeCounts of(const std::vector<Employee>& employees);
    bool operator==(const EmployeeCounts&) const = default;
};

// The employees that pass the status filter and the search, in list order. The search text is
// compared lower-cased with the name, the phone, the staff code and the role's label in the
// language shown (`roleLabel`); a blank search passes everyone.
std::vector<Employee> filterEmployees(const std::vector<Employee>& employees, EmployeeFilter filter,
                                      const QString& search,
                                      const std::function<QString(const QString& role)>& roleLabel);

// The permissions an employee holds, in the order the staff cards list them.
std::vector<EmployeeFlag> enabledPermissions(const Employee& employee);

} // namespace tpos
