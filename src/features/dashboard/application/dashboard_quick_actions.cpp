#include "features/dashboard/application/dashboard_quick_actions.h"

#include "features/staff/models/employee_permission.h"

namespace tpos {

DashboardQuickActions DashboardQuickActions::offeredTo(const std::optional<Employee>& employee, bool shiftOpen) {
    DashboardQuickActions offered;
    if (!employee) return offered;
    const auto may = [&employee](EmployeePermission permission) { return employeeHasPermission(*employee, permission); };
    offered.newSale = may(EmployeePermission::sell);
    offered.shift = employeeMayChangeShift(*employee, shiftOpen);
    offered.invoices = may(EmployeePermission::manageInvoices);
    offered.syncNow = may(EmployeePermission::accessSettings);
    offered.printers = may(EmployeePermission::accessSettings);
    return offered;
}

} // namespace tpos
