#include "shared/ui/widgets/pos_shell.h"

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
