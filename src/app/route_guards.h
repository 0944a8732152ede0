#pragma once

#include "core/utils/provider_container.h"
#include "features/staff/models/employee_permission.h"
#include "shared/ui/router/access_gate.h"
#include "shared/ui/router/route_table.h"

#include <optional>
#include <vector>

namespace tpos {

// The services of the root view that shows the page being built (`parent` is inside the router).
// Pages of the application's table always live in a root view; anything else is a programming error.
ProviderContainer& routeContainer(const QWidget* parent);

// What a route of the program needs before its page shows, outermost first: a register context,
// an active employee, a permission, an open shift (selling pages), the shift permission (the shift
// page). The gates take the route's own path (RouteMatch::matchedPath) as their return location.
struct RouteAccess {
    bool registerContext = false;
    bool employee = false;
    std::optional<EmployeePermission> permission;
    bool shiftRequired = false;
    bool shiftPermission = false;
    // The page shows when the register context could not be loaded (the server refused it), rather
    // than the error: the staff selection, whose sign-out stays reachable whatever the server says.
    bool pageWithoutContext = false;

    bool operator==(const RouteAccess&) const = default;
};

// Access rules of the application's table that read the root view's services.
class RouteGuards {
public:
    // The rules of the route with this pattern ("/shift/details/:id"); none for "/splash", "/login",
    // "/register", "/register/select" and anything unknown.
    static RouteAccess accessFor(const QString& pattern);
    // `page` wrapped in the gates of `access`.
    static PageBuilder guarded(RouteAccess access, PageBuilder page);
    // Wraps every page row of the table in the gates of its pattern (settings rows included, whose
    // permission is `accessSettings`): a new row cannot leave its rules out.
    static void guardRoutes(std::vector<RouteDefinition>& rows);

    // `page` behind EmployeePermissionGate for `permission`, following the active employee.
    static QWidget* requirePermission(EmployeePermission permission, PageFactory page, QWidget* parent);

    // "/sync" and the settings routes can discard unsent sales, repoint the payment terminals or sign
    // the store out: whatever else a row needs, they also need `accessSettings`.
    static bool needsSettingsAccess(const QString& pattern);
};

} // namespace tpos
