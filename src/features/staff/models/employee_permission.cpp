#include "features/staff/models/employee_permission.h"

#include <QStringList>

namespace tpos {

bool employeeHasPermission(const Employee& employee, EmployeePermission permission) {
    if (!employee.active) return false;
    static const QStringList managerRoles{QStringLiteral("manager"), QStringLiteral("owner"),
                                          QStringLiteral("store_manager"), QStringLiteral("merchant_owner"),
                                          QStringLiteral("merchant_manager")};
    if (managerRoles.contains(employee.role.trimmed().toLower())) return true;
    using P = EmployeePermission;
    using F = EmployeeFlag;
    switch (permission) {
    case P::sell: return employee.can(F::sell);
    case P::openShift: return employee.can(F::openShift);
    case P::closeShift: return employee.can(F::closeShift);
    case P::voidOrders: return employee.can(F::voidOrders);
    case P::giveDiscounts:
    case P::redeemCoupons: return employee.can(F::giveDiscounts);
    case P::refund: return employee.can(F::refund);
    case P::editPrices: return employee.can(F::editPrices);
    case P::accessReports: return employee.can(F::accessReports);
    case P::manageInventory: return employee.can(F::manageInventory);
    case P::manageInvoices: return employee.can(F::refund) || employee.can(F::voidOrders);
    case P::manageEmployees: return employee.can(F::manageEmployees);
    case P::accessSettings: return employee.can(F::accessSettings);
    }
    return false;
}

bool employeeMayChangeShift(const Employee& employee, bool shiftOpen) {
    if (employee.can(shiftOpen ? EmployeeFlag::closeShift : EmployeeFlag::openShift)) return true;
    const QString role = employee.role.trimmed().toLower();
    return role == QLatin1String("admin") || role == QLatin1String("manager");
}

} // namespace tpos
