#include "features/staff/application/employee_list_filter.h"

namespace tpos {

EmployeeCounts EmployeeCounts::of(const std::vector<Employee>& employees) {
    EmployeeCounts counts;
    counts.total = static_cast<int>(employees.size());
    for (const Employee& employee : employees)
        counts.active += employee.active ? 1 : 0;
    counts.inactive = counts.total - counts.active;
    return counts;
}

std::vector<Employee> filterEmployees(const std::vector<Employee>& employees, EmployeeFilter filter,
                                      const QString& search,
                                      const std::function<QString(const QString& role)>& roleLabel) {
    const QString wanted = search.trimmed().toLower();
    std::vector<Employee> shown;
    for (const Employee& employee : employees) {
        if (filter == EmployeeFilter::active && !employee.active) continue;
        if (filter == EmployeeFilter::inactive && employee.active) continue;
        if (!wanted.isEmpty()) {
            const QString fields[] = {employee.name, employee.phone.value_or(QString()),
                                      employee.staffCode.value_or(QString()),
                                      roleLabel ? roleLabel(employee.role) : employee.role};
            bool found = false;
            for (const QString& field : fields)
                found = found || field.toLower().contains(wanted);
            if (!found) continue;
        }
        shown.push_back(employee);
    }
    return shown;
}

std::vector<EmployeeFlag> enabledPermissions(const Employee& employee) {
    std::vector<EmployeeFlag> flags;
    for (std::size_t i = 0; i < employeeFlagCount; ++i) {
        const auto flag = static_cast<EmployeeFlag>(i);
        if (employee.can(flag)) flags.push_back(flag);
    }
    return flags;
}

} // namespace tpos
