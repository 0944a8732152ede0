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
    // `page` behind EmployeePermissionGate for `permission`, following the active employee.
    static QWidget* requirePermission(EmployeePermission permission, PageFactory page, QWidget* parent);

    // "/sync" and the settings routes can discard unsent sales, repoint the payment terminals or sign
    // the store out: whatever else a row wraps them in, they also need `accessSettings`.
    static bool needsSettingsAccess(const QString& pattern);
    static void guardSettingsRoutes(std::vector<RouteDefinition>& rows);
};

} // namespace tpos
