#pragma once

#include <QString>
#include <initializer_list>
#include <utility>
#include <vector>

namespace tpos {

// Paths and query strings built from outside input (ids, barcodes, coupon codes, cursors).
class ApiPath {
public:
    // One path segment as a URI component: ASCII letters, digits and - _ . ! ~ * ' ( ) stay, every
    // other character becomes its UTF-8 bytes as %XX (upper-case hex). A segment made only of dots
    // is written as %2E... so that "." or ".." can never act as a dot segment and reach another
    // endpoint. An empty segment is refused (AppException, validation): it would silently turn
    // "/shifts//close" into another path.
    static QString segment(const QString& value);

    // "a=1&b=2" with names and values encoded like segments (dots kept).
    static QString query(const std::vector<std::pair<QString, QString>>& parameters);

private:
    static QString encodeComponent(const QString& value);
};

} // namespace tpos
