#include "shared/ui/widgets/pos_shell.h"

#include "core/sync/connectivity_monitor.h"
#include "features/auth/application/auth_session.h"
#include "features/register/application/pos_bootstrap_controller.h"
#include "features/shift/application/shift_status_controller.h"
#include "features/staff/application/employee_session_controller.h"
#include "shared/ui/router/route_location.h"
#include "shared/ui/router/router_view.h"

#include <QVariant>
#include <QWidget>

namespace tpos {

const Provider<SidebarCollapsedNotifier> sidebarCollapsedProvider{
    "sidebarCollapsed", [](ProviderContainer&) { return std::make_shared<SidebarCollapsedNotifier>(); }};

namespace {
constexpr const char* shellProperty = "tposPosShell";

PosShell& emptyShell() {
    static PosShell* shell = new PosShell; // lives for the process, like the collapsed state
    return *shell;
}
} // namespace

PosShell* PosShell::of(const QWidget* widget) {
    for (const QWidget* current = widget; current; current = current->parentWidget()) {
        if (auto* shell = qobject_cast<PosShell*>(current->property(shellProperty).value<QObject*>()))
            return shell;
    }
    return &emptyShell();
}

void PosShell::install(QWidget* host, PosShell* shell) {
    shell->setParent(host);
    host->setProperty(shellProperty, QVariant::fromValue(static_cast<QObject*>(shell)));
}

QString PosShell::currentPath(const QWidget* widget) {
    const RouterView* router = RouterView::of(widget);
    if (!router) return QStringLiteral("/");
    return RouteLocation::parse(router->location()).path();
}

const RouteDefinition* PosShell::currentRoute(const QWidget* widget) {
    const RouterView* router = RouterView::of(widget);
    if (!router) return nullptr;
    return router->table().recordFor(RouteLocation::parse(router->location()).path());
}

bool PosShell::onRootRoute(const QWidget* widget) {
    if (!RouterView::of(widget)) return true;
    const RouteDefinition* route = currentRoute(widget);
    return route && route->root;
}

SidebarCollapsedNotifier& PosShell::sidebar() {
    static SidebarCollapsedNotifier* state = new SidebarCollapsedNotifier;
    return *state;
}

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

void FixedPosShell::setSignedIn(bool signedIn) {
    _signedIn = signedIn;
    Q_EMIT changed();
}

void FixedPosShell::setActiveEmployee(std::optional<Employee> employee) {
    _employee = std::move(employee);
    Q_EMIT changed();
}

void FixedPosShell::setTracksInventory(bool tracks) {
    _tracksInventory = tracks;
    Q_EMIT changed();
}

void FixedPosShell::setShiftOpen(bool open) {
    _shiftOpen = open;
    Q_EMIT changed();
}

void FixedPosShell::setOnline(bool online) {
    if (online == _online) return;
    _online = online;
    Q_EMIT onlineChanged(online);
}

} // namespace tpos
