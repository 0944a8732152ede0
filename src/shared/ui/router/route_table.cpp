#include "shared/ui/router/route_table.h"

#include <algorithm>

namespace tpos {

RouteDefinition RouteDefinition::redirect(QString pattern, QString target) {
    RouteDefinition row;
    row.pattern = std::move(pattern);
    row.kind = RouteKind::redirect;
    row.redirectTo = std::move(target);
    return row;
}

RouteDefinition RouteDefinition::page(QString pattern, PageBuilder build) {
    RouteDefinition row;
    row.pattern = std::move(pattern);
    row.build = std::move(build);
    return row;
}

RouteDefinition RouteDefinition::pageWithoutTransition(QString pattern, PageBuilder build) {
    RouteDefinition row = page(std::move(pattern), std::move(build));
    row.kind = RouteKind::pageWithoutTransition;
    return row;
}

bool RouteDefinition::offeredTo(const RouteViewer& viewer) const {
    if (!sideEntry || !access || kind == RouteKind::redirect) return false;
    if (!access->letsIn(viewer.employee, viewer.shiftOpen)) return false;
    if (sideEntry->alsoNeeds &&
        !(viewer.employee && employeeHasPermission(*viewer.employee, *sideEntry->alsoNeeds)))
        return false;
    return !sideEntry->stockKeepingOnly || viewer.tracksInventory;
}

QString RouteDefinition::entryLocation() const {
    return sideEntry && !sideEntry->location.isEmpty() ? sideEntry->location : pattern;
}

std::optional<RouteMatch> RouteTable::matchRoute(const RouteDefinition& route,
                                                 const RouteLocation& location) const {
    const QStringList pattern = route.pattern.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    const QStringList rawSegments = location.path().split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (pattern.size() != location.segments().size()) return std::nullopt;
    RouteMatch match;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QString& part = pattern[i];
        const QString& segment = location.segments()[i];
        if (part.startsWith(QLatin1Char(':'))) {
            match.pathParameters.insert(part.mid(1), segment);
        } else if (part != segment) {
            return std::nullopt;
        }
    }
    match.location = location;
    match.matchedPath = QLatin1Char('/') + rawSegments.join(QLatin1Char('/'));
    return match;
}

const RouteDefinition* RouteTable::recordFor(const QString& path) const {
    const RouteLocation location = RouteLocation::parse(path);
    for (const RouteDefinition& route : _routes) {
        if (matchRoute(route, location)) return &route;
    }
    // The nearest route above the path: the longest pattern without parameters that is a whole
    // leading part of it.
    const QStringList segments = location.path().split(QLatin1Char('/'), Qt::SkipEmptyParts);
    const RouteDefinition* nearest = nullptr;
    qsizetype nearestLength = -1;
    for (const RouteDefinition& route : _routes) {
        const QStringList parts = route.pattern.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        if (parts.size() >= segments.size() || parts.size() <= nearestLength) continue;
        if (std::any_of(parts.begin(), parts.end(),
                        [](const QString& part) { return part.startsWith(QLatin1Char(':')); }))
            continue;
        if (parts.isEmpty() || std::equal(parts.begin(), parts.end(), segments.begin())) {
            nearest = &route;
            nearestLength = parts.size();
        }
    }
    return nearestLength > 0 ? nearest : nullptr;
}

bool RouteTable::letsIn(const QString& path, const std::optional<Employee>& employee, bool shiftOpen) const {
    const RouteDefinition* route = recordFor(path);
    return route && route->kind != RouteKind::redirect && route->access &&
           route->access->letsIn(employee, shiftOpen);
}

std::vector<const RouteDefinition*> RouteTable::sideEntries(const RouteViewer& viewer) const {
    std::vector<const RouteDefinition*> entries;
    for (const RouteDefinition& route : _routes) {
        if (route.offeredTo(viewer)) entries.push_back(&route);
    }
    std::stable_sort(entries.begin(), entries.end(), [](const RouteDefinition* a, const RouteDefinition* b) {
        if (a->sideEntry->footer != b->sideEntry->footer) return b->sideEntry->footer;
        return a->sideEntry->position < b->sideEntry->position;
    });
    return entries;
}

RouteResolution RouteTable::resolve(const QString& text) const {
    RouteResolution resolution;
    RouteLocation location = RouteLocation::parse(text);
    while (true) {
        const RouteDefinition* found = nullptr;
        std::optional<RouteMatch> match;
        for (const RouteDefinition& route : _routes) {
            match = matchRoute(route, location);
            if (match) {
                found = &route;
                break;
            }
        }
        resolution.location = location.toString();
        if (!found) {
            resolution.error = QStringLiteral("no routes for location: ") + location.toString();
            return resolution;
        }
        if (found->kind != RouteKind::redirect) {
            resolution.route = found;
            resolution.match = std::move(*match);
            return resolution;
        }
        resolution.redirects.append(location.toString());
        if (resolution.redirects.size() > redirectLimit) {
            resolution.error =
                QStringLiteral("too many redirects: ") + resolution.redirects.join(QStringLiteral(" => "));
            return resolution;
        }
        location = RouteLocation::parse(found->redirectTo);
    }
}

} // namespace tpos
