#pragma once

#include "core/utils/provider_container.h"
#include "features/staff/models/employee_permission.h"
#include "shared/ui/router/access_gate.h"
#include "shared/ui/router/route_table.h"

#include <vector>

namespace tpos {

// The services of the root view that shows the page being built (`parent` is inside the router).
// Pages of the application's table always live in a root view; anything else is a programming error.
ProviderContainer& routeContainer(const QWidget* parent);

// Access rules of the application's table that read the root view's services.
class RouteGuards {
public:
    // `page` wrapped in the gates of `access`.
    static PageBuilder guarded(RouteAccess access, PageBuilder page);
    // A page that is refused to everyone: what a route without rules shows.
    static PageBuilder refused();
    // Wraps every page row of the table in the gates its record names; a row that names none is
    // refused to everyone (closed unless the record opens it).
    static void guardRoutes(std::vector<RouteDefinition>& rows);

    // `page` behind EmployeePermissionGate for `permission`, following the active employee.
    static QWidget* requirePermission(EmployeePermission permission, PageFactory page, QWidget* parent);
};

} // namespace tpos
