#pragma once

#include "shared/ui/router/route_access.h"
#include "shared/ui/router/route_location.h"
#include "shared/ui/router/route_paths.h"
#include "shared/ui/widgets/app_icons.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

class QWidget;

namespace tpos {

enum class RouteKind {
    redirect,              // answers with a fixed location; the requested query is dropped
    page,                  // shown with the theme's fade
    pageWithoutTransition, // shown at once
};

// What a page builder gets: the location and the values its pattern captured.
struct RouteMatch {
    RouteLocation location;
    // The route's own path with the actual (still %-encoded) parameters and no query; the return
    // location that gates pass on.
    QString matchedPath;
    QHash<QString, QString> pathParameters; // decoded

    // The decoded path parameter; empty when absent.
    QString pathParameter(const QString& name) const { return pathParameters.value(name); }
    QString queryParameter(const QString& name) const { return location.queryParameter(name); }
};

// Builds the wrappers and page of a route as a child of `parent` (the router's page stack).
using PageBuilder = std::function<QWidget*(const RouteMatch&, QWidget* parent)>;

// A text of a route (a title, an entry's label) in the language of `context`.
using RouteText = std::function<QString(const QWidget* context)>;

// Who looks at the side navigation: what its offers depend on besides the routes' rules.
struct RouteViewer {
    std::optional<Employee> employee; // none while loading, after an error or when nobody is active
    bool tracksInventory = false;     // the register's selling mode keeps stock (false without a context)
    bool shiftOpen = false;
};

// The places of the side navigation's entries, top to bottom; the sign-out stands below the list.
enum class SideEntryPosition {
    home,
    pos,
    paymentMethods,
    redeemCoupon,
    invoices,
    customers,
    dailyInventory,
    employeeManagement,
    shift,
    sync,
    printers,
    paymentDevices,
    settings,
    signOut,
};

// A route's entry in the side navigation. It is active on the route's path (and on paths under it
// with `underToo`) and offered exactly where the route lets the person in, narrowed further by
// `alsoNeeds` and `stockKeepingOnly`: an entry never leads to a refusal.
struct SideNavigationEntry {
    SideEntryPosition position = SideEntryPosition::home;
    AppGlyph icon = AppGlyph::home;
    RouteText label;
    bool underToo = false;
    QString location;    // where a tap goes; the route's path when empty
    bool footer = false; // the entry below the list (the sign-out)
    std::optional<EmployeePermission> alsoNeeds;
    bool stockKeepingOnly = false;
};

// One screen of the program: where it is, what builds it, who may open it, what the page frame
// shows around it and how the side navigation offers it.
struct RouteDefinition {
    QString pattern; // "/shift/details/:id"; segments starting with ':' capture one segment
    RouteKind kind = RouteKind::page;
    QString redirectTo; // for redirects
    PageBuilder build;  // for pages
    // The gates around the page. None: the route is closed, its page refused to everyone.
    std::optional<RouteAccess> access;
    // The default navigation bar's title here and on paths under the route; none: the program's name.
    RouteText title;
    std::optional<SideNavigationEntry> sideEntry;
    // "/", the start-up screen and the sign-in: no back button, no bar, no side navigation.
    bool root = false;
    // The page frame may show the side navigation here.
    bool sideNavigation = true;
    // A page without a header of its own gets the default navigation bar.
    bool defaultBar = true;
    // Where the back button of the page's bar goes when no page is pushed over it to pop.
    QString backTo = RoutePaths::dashboard;

    static RouteDefinition redirect(QString pattern, QString target);
    static RouteDefinition page(QString pattern, PageBuilder build);
    static RouteDefinition pageWithoutTransition(QString pattern, PageBuilder build);

    // The side navigation offers this route to `viewer`.
    bool offeredTo(const RouteViewer& viewer) const;
    // Where a tap on its entry goes.
    QString entryLocation() const;
};

// The outcome of resolving a location: a page route and its match, or an error text for the
// "Page Not Found" page.
struct RouteResolution {
    const RouteDefinition* route = nullptr;
    RouteMatch match;
    QStringList redirects; // the locations that redirected, in order
    QString location;      // where resolution ended, after redirects
    QString error;

    bool found() const { return route != nullptr; }
};

// A flat list of routes matched in order; the first match wins.
class RouteTable {
public:
    static constexpr int redirectLimit = 5;

    RouteTable() = default;
    explicit RouteTable(std::vector<RouteDefinition> routes) : _routes(std::move(routes)) {}

    const std::vector<RouteDefinition>& routes() const { return _routes; }

    // Follows redirects (more than `redirectLimit` in one resolution is an error).
    RouteResolution resolve(const QString& location) const;

    // The record of a path (no query): the route whose pattern matches it, else the nearest route
    // above it ("/invoices" for "/invoices/17"); null when there is none.
    const RouteDefinition* recordFor(const QString& path) const;
    // The route of `path` lets this person in (RouteAccess::letsIn): false on a path of no route, a
    // redirect or a closed route.
    bool letsIn(const QString& path, const std::optional<Employee>& employee, bool shiftOpen) const;
    // The side navigation's entries offered to `viewer`, in their order (the footer last, when offered).
    std::vector<const RouteDefinition*> sideEntries(const RouteViewer& viewer) const;

private:
    std::optional<RouteMatch> matchRoute(const RouteDefinition& route, const RouteLocation& location) const;

    std::vector<RouteDefinition> _routes;
};

} // namespace tpos
