#pragma once

#include "core/utils/provider_container.h"
#include "core/utils/state_notifier.h"
#include "features/staff/models/employee.h"

#include <QObject>
#include <optional>

class QWidget;

namespace tpos {

struct RouteDefinition;

// Whether the side navigation is folded to its icon rail. One value for every page of the process,
// starting expanded; not stored between runs.
class SidebarCollapsedNotifier : public StateNotifier<bool> {
    Q_OBJECT
public:
    SidebarCollapsedNotifier() : StateNotifier<bool>(false) {}
    bool collapsed() const { return state(); }
    // Flips the state and returns the new value.
    bool toggle() {
        setState(!state());
        return state();
    }
    void setCollapsed(bool collapsed) {
        if (collapsed != state()) setState(collapsed);
    }
};

extern const Provider<SidebarCollapsedNotifier> sidebarCollapsedProvider;

// What the page frame, its side navigation and its top bar read of the terminal's state. The root
// view installs one that reads its services (`ContainerPosShell`, app/); a test installs its own on any
// widget above the page. Without one the frame counts as signed out, with no employee, no register
// context and no connection.
class PosShell : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The shell for `widget`: the nearest one installed above it, else the process's empty one.
    static PosShell* of(const QWidget* widget);
    // Makes `shell` (taken as a child of `host`) the one for every widget below `host`.
    static void install(QWidget* host, PosShell* shell);
    // The path (without query) of the route that shows `widget`; "/" outside a router.
    static QString currentPath(const QWidget* widget);
    // The record of that route in its router's table (the nearest one above a path of no route);
    // null outside a router.
    static const RouteDefinition* currentRoute(const QWidget* widget);
    // `widget` is shown by a root route ("/", the start-up screen, the sign-in), or by no router.
    static bool onRootRoute(const QWidget* widget);

    // The store account's sign-in is restored (false while it loads or after an error).
    virtual bool signedIn() const { return false; }
    // The active employee; none while loading, after an error or when nobody is active.
    virtual std::optional<Employee> activeEmployee() const { return std::nullopt; }
    // The register context's selling mode keeps stock (false without a context).
    virtual bool tracksInventory() const { return false; }
    // A shift is open on this register.
    virtual bool shiftOpen() const { return false; }
    // The device reports a network connection (false until a value is known).
    virtual bool online() const { return false; }
    // The shared collapsed state of the side navigation.
    virtual SidebarCollapsedNotifier& sidebar();

Q_SIGNALS:
    // Sign-in, employee, register context or shift changed.
    void changed();
    void onlineChanged(bool online);
};

// A shell whose answers are set by hand (tests, and pages shown outside the root view).
class FixedPosShell : public PosShell {
    Q_OBJECT
public:
    using PosShell::PosShell;

    bool signedIn() const override { return _signedIn; }
    std::optional<Employee> activeEmployee() const override { return _employee; }
    bool tracksInventory() const override { return _tracksInventory; }
    bool shiftOpen() const override { return _shiftOpen; }
    bool online() const override { return _online; }

    void setSignedIn(bool signedIn);
    void setActiveEmployee(std::optional<Employee> employee);
    void setTracksInventory(bool tracks);
    void setShiftOpen(bool open);
    void setOnline(bool online);

private:
    bool _signedIn = false;
    std::optional<Employee> _employee;
    bool _tracksInventory = false;
    bool _shiftOpen = false;
    bool _online = false;
};

} // namespace tpos
