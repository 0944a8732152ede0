#include "shared/ui/router/route_location.h"

#include <QUrl>

namespace tpos {

namespace {
QString decode(const QString& text) {
    return QUrl::fromPercentEncoding(text.toUtf8());
}

// Query values use form encoding: '+' stands for a space.
QString decodeQueryPart(QString text) {
    return decode(text.replace(QLatin1Char('+'), QLatin1Char(' ')));
}
} // namespace

RouteLocation RouteLocation::parse(const QString& text) {
    RouteLocation location;
    QString rest = text.trimmed();
    const int fragment = rest.indexOf(QLatin1Char('#'));
    if (fragment >= 0) rest.truncate(fragment);
    const int question = rest.indexOf(QLatin1Char('?'));
    QString path = question >= 0 ? rest.left(question) : rest;
    location._queryText = question >= 0 ? rest.mid(question + 1) : QString();
    if (!path.startsWith(QLatin1Char('/'))) path.prepend(QLatin1Char('/'));
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    location._path = path;
    for (const QString& segment : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        location._segments.append(decode(segment));
    }
    for (const QString& pair : location._queryText.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
        const int equals = pair.indexOf(QLatin1Char('='));
        const QString name = decodeQueryPart(equals >= 0 ? pair.left(equals) : pair);
        const QString value = equals >= 0 ? decodeQueryPart(pair.mid(equals + 1)) : QString();
        location._query.append({name, value});
    }
    return location;
}

QString RouteLocation::queryParameter(const QString& name) const {
    for (const auto& [key, value] : _query) {
        if (key == name) return value;
    }
    return {};
}

bool RouteLocation::hasQueryParameter(const QString& name) const {
    for (const auto& entry : _query) {
        if (entry.first == name) return true;
    }
    return false;
}

QString RouteLocation::toString() const {
    return _queryText.isEmpty() ? _path : _path + QLatin1Char('?') + _queryText;
}

QString RouteLocation::encodeComponent(const QString& value) {
    // The characters that a URI component leaves as they are.
    return QString::fromLatin1(QUrl::toPercentEncoding(value, "!*'()"));
}

QString RouteLocation::withQuery(const QString& path, const QString& name, const QString& value) {
    const QChar separator = path.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?');
    return path + separator + encodeComponent(name) + QLatin1Char('=') + encodeComponent(value);
}

} // namespace tpos
