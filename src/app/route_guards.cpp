#include "app/route_guards.h"

#include "app/tarvelo_pos_app.h"
#include "features/staff/application/employee_session_controller.h"
#include "shared/ui/router/employee_permission_gate.h"

#include <stdexcept>

namespace tpos {

ProviderContainer& routeContainer(const QWidget* parent) {
    ProviderContainer* container = TarveloPosApp::containerOf(parent);
    if (!container)
        throw std::logic_error("a page of the application's routes was built outside the root view");
    return *container;
}

QWidget* RouteGuards::requirePermission(EmployeePermission permission, PageFactory page, QWidget* parent) {
    const std::shared_ptr<EmployeeSessionController> employees =
        routeContainer(parent).read(activeEmployeeProvider);
    std::weak_ptr<EmployeeSessionController> source = employees;
    auto check = [source, permission]() -> AsyncValue<bool> {
        const std::shared_ptr<EmployeeSessionController> active = source.lock();
        if (!active) return AsyncValue<bool>::data(false);
        const ActiveEmployeeState& state = active->state();
        if (state.hasError()) return AsyncValue<bool>::error(state.errorMessage());
        if (state.isLoading()) return AsyncValue<bool>::loading();
        const std::optional<Employee> employee = active->current();
        return AsyncValue<bool>::data(employee && employeeHasPermission(*employee, permission));
    };
    auto* gate = new EmployeePermissionGate(std::move(check), std::move(page), parent);
    gate->watch(employees.get(), &StateNotifierBase::changed);
    return gate;
}

bool RouteGuards::needsSettingsAccess(const QString& pattern) {
    return pattern == QLatin1String("/sync") || pattern == QLatin1String("/settings") ||
           pattern.startsWith(QLatin1String("/settings/"));
}

void RouteGuards::guardSettingsRoutes(std::vector<RouteDefinition>& rows) {
    for (RouteDefinition& row : rows) {
        if (row.kind == RouteKind::redirect || !needsSettingsAccess(row.pattern)) continue;
        PageBuilder inner = std::move(row.build);
        row.build = [inner](const RouteMatch& match, QWidget* parent) -> QWidget* {
            PageFactory page = [inner, match](QWidget* pageParent) { return inner(match, pageParent); };
            return requirePermission(EmployeePermission::accessSettings, std::move(page), parent);
        };
    }
}

} // namespace tpos
