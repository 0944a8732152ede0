#pragma once

#include "features/staff/models/employee.h"

#include <optional>

namespace tpos {

// Which of the dashboard's quick actions the active employee is offered: only those whose page
// would open for them, as the route gates decide ("/pos" needs selling, "/shift" opening or closing
// the shift as it stands, "/invoices" the invoice list, "/sync" and "/settings/printers" the
// settings). An action that would only lead to the refusal page is not offered.
struct DashboardQuickActions {
    bool newSale = false;
    bool shift = false;
    bool invoices = false;
    bool syncNow = false;
    bool printers = false;

    static DashboardQuickActions offeredTo(const std::optional<Employee>& employee, bool shiftOpen);
    friend bool operator==(const DashboardQuickActions&, const DashboardQuickActions&) = default;
};

} // namespace tpos
