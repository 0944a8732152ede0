#include "shared/ui/router/route_paths.h"

#include "shared/ui/router/route_location.h"

#include <QUrl>

namespace tpos {

QString RoutePaths::shiftDetailsOf(const QString& id) {
    return QStringLiteral("/shift/details/") + QString::fromLatin1(QUrl::toPercentEncoding(id));
}

QString RoutePaths::withReturnTo(const QString& path, const QString& returnTo) {
    return RouteLocation::withQuery(path, returnToParameter, returnTo);
}

QString RoutePaths::withSource(const QString& path, const QString& source) {
    return RouteLocation::withQuery(path, sourceParameter, source);
}

} // namespace tpos
