#include "app/route_guards.h"

#include "app/route_gates.h"
#include "app/tarvelo_pos_app.h"
#include "features/register/application/pos_bootstrap_controller.h"
#include "features/shift/application/shift_status_controller.h"
#include "features/staff/application/employee_session_controller.h"
#include "features/sync/application/periodic_sync_controller.h"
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

PageBuilder RouteGuards::guarded(RouteAccess access, PageBuilder page) {
    if (access == RouteAccess::open()) return page;
    return [access, page = std::move(page)](const RouteMatch& match, QWidget* parent) -> QWidget* {
        ProviderContainer& container = routeContainer(parent);
        // Built from the inside out: each gate gets the factory of what it wraps.
        PageFactory inner = [page, match](QWidget* pageParent) { return page(match, pageParent); };
        if (access.shiftPermission) {
            inner = [inner, &container](QWidget* gateParent) -> QWidget* {
                return new ShiftPermissionGate(container.read(activeEmployeeProvider),
                                               container.read(shiftStatusControllerProvider), inner,
                                               gateParent);
            };
        }
        if (access.shiftRequired) {
            const QString returnTo = match.matchedPath;
            inner = [inner, returnTo, &container](QWidget* gateParent) -> QWidget* {
                ShiftRequiredGate::Sources sources{container.read(activeEmployeeProvider),
                                                   container.read(posBootstrapControllerProvider),
                                                   container.read(shiftStatusControllerProvider),
                                                   container.read(periodicSyncControllerProvider)};
                return new ShiftRequiredGate(std::move(sources), returnTo, inner, gateParent);
            };
        }
        if (access.permission) {
            const EmployeePermission permission = *access.permission;
            inner = [inner, permission](QWidget* gateParent) {
                return requirePermission(permission, inner, gateParent);
            };
        }
        if (access.employee) {
            inner = [inner, &container](QWidget* gateParent) -> QWidget* {
                return new EmployeeRequiredGate(container.read(activeEmployeeProvider), inner, gateParent);
            };
        }
        if (access.registerContext) {
            const QString returnTo = match.matchedPath;
            const bool pageWithoutContext = access.pageWithoutContext;
            inner = [inner, returnTo, pageWithoutContext, &container](QWidget* gateParent) -> QWidget* {
                return new RegisterContextGate(container.read(posBootstrapControllerProvider), returnTo,
                                               inner, gateParent, pageWithoutContext);
            };
        }
        return inner(parent);
    };
}

PageBuilder RouteGuards::refused() {
    return [](const RouteMatch&, QWidget* parent) -> QWidget* {
        return new AccessGate([] { return GateDecision::denied(&EmployeePermissionGate::buildDeniedPage); },
                              PageFactory{}, parent);
    };
}

void RouteGuards::guardRoutes(std::vector<RouteDefinition>& rows) {
    for (RouteDefinition& row : rows) {
        if (row.kind == RouteKind::redirect) continue;
        row.build = row.access ? guarded(*row.access, std::move(row.build)) : refused();
    }
}

} // namespace tpos
