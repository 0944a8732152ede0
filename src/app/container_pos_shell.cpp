#include "app/container_pos_shell.h"

#include "core/sync/connectivity_monitor.h"
#include "features/auth/application/auth_session.h"
#include "features/register/application/pos_bootstrap_controller.h"
#include "features/shift/application/shift_status_controller.h"
#include "features/staff/application/employee_session_controller.h"

namespace tpos {

ContainerPosShell::ContainerPosShell(ProviderContainer& container, QObject* parent)
    : PosShell(parent), _container(container) {}

void ContainerPosShell::watch(QObject* source) const {
    if (_watched.contains(source)) return;
    _watched << source;
    auto* self = const_cast<ContainerPosShell*>(this);
    if (auto* notifier = qobject_cast<StateNotifierBase*>(source)) {
        connect(notifier, &StateNotifierBase::changed, self, &PosShell::changed);
    }
}

bool ContainerPosShell::signedIn() const {
    const std::shared_ptr<AuthSession> session = _container.read(authSessionProvider);
    watch(session.get());
    const AsyncValue<bool>& state = session->state();
    return !state.isLoading() && !state.hasError() && state.value().value_or(false);
}

std::optional<Employee> ContainerPosShell::activeEmployee() const {
    const std::shared_ptr<EmployeeSessionController> employees = _container.read(activeEmployeeProvider);
    watch(employees.get());
    return employees->current();
}

bool ContainerPosShell::tracksInventory() const {
    const std::shared_ptr<PosBootstrapController> context = _container.read(posBootstrapControllerProvider);
    watch(context.get());
    const std::optional<PosBootstrap> current = context->current();
    return current && PosModeRules::tracksInventory(current->posMode);
}

bool ContainerPosShell::shiftOpen() const {
    const std::shared_ptr<ShiftStatusController> shift = _container.read(shiftStatusControllerProvider);
    watch(shift.get());
    return shift->state().isOpen();
}

bool ContainerPosShell::online() const {
    const std::shared_ptr<ConnectivityMonitor> monitor = _container.read(connectivityProvider);
    if (!_watched.contains(monitor.get())) {
        _watched << monitor.get();
        connect(monitor.get(), &ConnectivityMonitor::connectionChanged, const_cast<ContainerPosShell*>(this),
                &PosShell::onlineChanged);
    }
    return monitor->hasConnection();
}

SidebarCollapsedNotifier& ContainerPosShell::sidebar() {
    return *_container.read(sidebarCollapsedProvider);
}

} // namespace tpos
