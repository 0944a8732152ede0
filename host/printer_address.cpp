#include "printer_address.h"

#include "raw_printer_spooler.h"

#include <QList>

namespace printer_address {

namespace {
bool isUnreserved(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}
} // namespace

QString percentEncode(const QByteArray& utf8) {
    static const char digits[] = "0123456789ABCDEF";
    QString encoded;
    encoded.reserve(utf8.size() * 3);
    for (const char c : utf8) {
        if (isUnreserved(c)) {
            encoded.append(QLatin1Char(c));
            continue;
        }
        const auto byte = static_cast<unsigned char>(c);
        encoded.append(QLatin1Char('%'));
        encoded.append(QLatin1Char(digits[byte >> 4]));
        encoded.append(QLatin1Char(digits[byte & 0x0f]));
    }
    return encoded;
}

QByteArray percentDecode(const QByteArray& text) {
    QByteArray decoded;
    decoded.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
            decoded.append(static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2])));
            i += 2;
        } else {
            decoded.append(c == '+' ? ' ' : c);
        }
    }
    return decoded;
}

QString connectionUri(const QString& printerName) {
    return QStringLiteral("usb://windows?name=") + percentEncode(printerName.toUtf8());
}

QString printerNameFromUri(const QString& uri) {
    const QByteArray text = uri.toUtf8();
    const qsizetype queryStart = text.indexOf('?');
    QByteArray query = queryStart < 0 ? QByteArray() : text.mid(queryStart + 1);
    const qsizetype fragment = query.indexOf('#');
    if (fragment >= 0) query.truncate(fragment);
    // Whole parameters only: "rename=" or "printer_name=" are other parameters, not the name.
    bool found = false;
    QByteArray value;
    if (queryStart >= 0) {
        for (const QByteArray& parameter : query.split('&')) {
            const qsizetype equals = parameter.indexOf('=');
            if ((equals < 0 ? parameter : parameter.left(equals)) != "name") continue;
            found = true;
            value = equals < 0 ? QByteArray() : parameter.mid(equals + 1);
            break;
        }
    }
    if (!found)
        throw SpoolerError(QStringLiteral("Windows printer URI must contain the installed printer name."));
    const QString name = QString::fromUtf8(percentDecode(value));
    if (name.isEmpty()) throw SpoolerError(QStringLiteral("Installed Windows printer name is empty."));
    return name;
}

} // namespace printer_address
