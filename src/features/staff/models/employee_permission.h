#pragma once

#include "features/staff/models/employee.h"

namespace tpos {

// What a screen requires of the active employee. Several are answered by one flag of the staff
// record; a few combine flags (see employeeHasPermission).
enum class EmployeePermission {
    sell,
    openShift,
    closeShift,
    voidOrders,
    giveDiscounts,
    redeemCoupons,
    refund,
    editPrices,
    accessReports,
    manageInventory,
    manageInvoices,
    manageEmployees,
    accessSettings,
};

// False for an inactive employee; true for every manager role (manager, owner, store_manager,
// merchant_owner, merchant_manager); otherwise the employee's flags: coupons go with discounts, and
// the invoice list with refunds or voids.
bool employeeHasPermission(const Employee& employee, EmployeePermission permission);

// The shift's own rule: opening (no shift open) needs can_open_shift, closing (a shift open)
// can_close_shift; the roles admin and manager may do either whatever their flags.
bool employeeMayChangeShift(const Employee& employee, bool shiftOpen);

} // namespace tpos
