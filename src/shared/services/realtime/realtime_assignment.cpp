#include "shared/services/realtime/realtime_assignment.h"

#include "core/utils/json_read.h"

#include <QUrlQuery>

namespace tpos {

RealtimeAssignment RealtimeAssignment::fromJson(const Json& data) {
    RealtimeAssignment assignment;
    if (!data.is_object()) return assignment;
    const auto enabled = data.find("enabled");
    assignment.enabled = enabled != data.end() && enabled->is_boolean() && enabled->get<bool>();
    const QString scheme = JsonRead::textOr(data, {"scheme"}).toLower();
    assignment.secure = !(scheme == QLatin1String("http") || scheme == QLatin1String("ws"));
    assignment.host = JsonRead::textOr(data, {"host"});
    assignment.key = JsonRead::textOr(data, {"key"});
    assignment.channel = JsonRead::textOr(data, {"channel"});
    bool ok = false;
    const int port = JsonRead::textOr(data, {"port"}).toInt(&ok, 10);
    assignment.port = (ok && port > 0 && port <= 65535) ? port : (assignment.secure ? 443 : 80);
    return assignment;
}

QUrl RealtimeAssignment::connectionUrl() const {
    QUrl url;
    url.setScheme(secure ? QStringLiteral("wss") : QStringLiteral("ws"));
    url.setHost(host);
    url.setPort(port);
    url.setPath(QStringLiteral("/app/") + key);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("protocol"), QStringLiteral("7"));
    query.addQueryItem(QStringLiteral("client"), QStringLiteral("tarvelo-pos"));
    query.addQueryItem(QStringLiteral("version"), QStringLiteral("1.0"));
    query.addQueryItem(QStringLiteral("flash"), QStringLiteral("false"));
    url.setQuery(query);
    return url;
}

} // namespace tpos
