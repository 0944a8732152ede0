#pragma once

#include "shared/ui/router/route_location.h"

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

struct RouteDefinition {
    QString pattern; // "/shift/details/:id"; segments starting with ':' capture one segment
    RouteKind kind = RouteKind::page;
    QString redirectTo; // for redirects
    PageBuilder build;  // for pages

    static RouteDefinition redirect(QString pattern, QString target);
    static RouteDefinition page(QString pattern, PageBuilder build);
    static RouteDefinition pageWithoutTransition(QString pattern, PageBuilder build);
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

private:
    std::optional<RouteMatch> matchRoute(const RouteDefinition& route, const RouteLocation& location) const;

    std::vector<RouteDefinition> _routes;
};

} // namespace tpos
