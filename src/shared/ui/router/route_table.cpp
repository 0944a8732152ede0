#include "shared/ui/router/route_table.h"

namespace tpos {

RouteDefinition RouteDefinition::redirect(QString pattern, QString target) {
    return {std::move(pattern), RouteKind::redirect, std::move(target), {}};
}

RouteDefinition RouteDefinition::page(QString pattern, PageBuilder build) {
    return {std::move(pattern), RouteKind::page, {}, std::move(build)};
}

RouteDefinition RouteDefinition::pageWithoutTransition(QString pattern, PageBuilder build) {
    return {std::move(pattern), RouteKind::pageWithoutTransition, {}, std::move(build)};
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
