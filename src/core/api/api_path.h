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
    // other character becomes its UTF-8 bytes as %XX (upper-case hex). Refused with an
    // AppException (validation) before anything is sent: an empty value (it would turn
    // "/shifts//close" into another path) and a value made only of dots. Writing the dots as %2E is
    // not enough: URL normalisation (Qt's included) decodes %2E back to "." and then drops "." and
    // ".." segments, so the request would reach another endpoint.
    static QString segment(const QString& value);

    // "a=1&b=2" with names and values encoded like segments (dots kept).
    static QString query(const std::vector<std::pair<QString, QString>>& parameters);

private:
    static QString encodeComponent(const QString& value);
};

} // namespace tpos
