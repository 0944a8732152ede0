#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace tpos {

// A location the router navigates to: a path of %-encoded segments and an optional query, such as
// "/register?returnTo=%2Fpos%2Fretail". Screens build locations with `withQuery` and read the
// decoded parts; the router never trusts an unencoded value to stay one segment.
class RouteLocation {
public:
    // Lenient: a missing leading slash is added, a trailing slash dropped, an empty text is "/".
    static RouteLocation parse(const QString& text);

    // The path as written (still %-encoded), without the query: "/shift/details/a%2Fb".
    const QString& path() const { return _path; }
    // The path's segments, each decoded: {"shift", "details", "a/b"}.
    const QStringList& segments() const { return _segments; }
    // The decoded value of a query parameter; empty when it is absent.
    QString queryParameter(const QString& name) const;
    bool hasQueryParameter(const QString& name) const;
    // Path plus query, as navigated to.
    QString toString() const;

    // %-encodes one component so that it survives as one path segment or query value.
    static QString encodeComponent(const QString& value);
    // `path` with the query parameter `name`=`value` (value %-encoded) appended.
    static QString withQuery(const QString& path, const QString& name, const QString& value);

private:
    QString _path;
    QStringList _segments;
    QList<QPair<QString, QString>> _query; // decoded name/value pairs in order
    QString _queryText;                    // as written
};

} // namespace tpos
