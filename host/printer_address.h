#pragma once

#include <QByteArray>
#include <QString>

// Connection URIs of installed printers: "usb://windows?name=" followed by the percent-encoded
// UTF-8 printer name. The module stores them as they are and hands them back for every call.
namespace printer_address {

// ASCII letters, digits and "-", "." "_", "~" stay; every other byte becomes "%" and two
// upper-case hexadecimal digits.
QString percentEncode(const QByteArray& utf8);
// "%" and two hexadecimal digits give that byte, "+" a space; anything else, a "%" that does not
// start a valid pair included, is kept as it stands.
QByteArray percentDecode(const QByteArray& text);

QString connectionUri(const QString& printerName);

// The value of the query parameter "name" (the first one, when there are several), decoded as
// UTF-8. Scheme and host are not examined. Throws SpoolerError when there is no such parameter or
// it is empty.
QString printerNameFromUri(const QString& uri);

} // namespace printer_address
