#include "shared/services/printing/transport/printer_connection_uri.h"

#include "core/errors/app_exception.h"
#include "core/localization/translation_table.h"
#include "core/utils/lan_address.h"

#include <QRegularExpression>
#include <algorithm>

namespace tpos {

namespace {

const QString kDefaultTcpPort = QStringLiteral("9100");

bool isControl(QChar c) {
    return c.unicode() < 0x20 || c.unicode() == 0x7f;
}

bool isAsciiAlpha(QChar c) {
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}
bool isAsciiDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool isUnreserved(QChar c) {
    return isAsciiAlpha(c) || isAsciiDigit(c) || c == QLatin1Char('-') || c == QLatin1Char('.') ||
           c == QLatin1Char('_') || c == QLatin1Char('~');
}

// Characters an authority may hold: unreserved, sub-delimiters, percent escapes, and the
// separators of user information, port and IPv6 literals.
bool isAuthorityChar(QChar c) {
    static const QString extra = QStringLiteral("!$&'()*+,;=%:@[]");
    return isUnreserved(c) || extra.contains(c);
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// `code` names the problem for screens that say it in their own language.
// A refused address: its problem code, and its wording from the printer settings' rows.
AppException formatError(TableText text, const char* code, std::optional<Json> details = std::nullopt) {
    return AppException(std::move(text), AppExceptionType::validation, std::nullopt,
                        QString::fromLatin1(code), std::move(details));
}

// The refusal of a network address that holds a user part, a query or a fragment, naming the part.
AppException printerAddressHoldsPart(LanAddress::AddressPart part) {
    const auto refusal = [part](const char* key, const char* code) {
        return formatError(TableText{key, {{"{mark}", LanAddress::partMark(part)}}}, code);
    };
    switch (part) {
    case LanAddress::AddressPart::userPart:
        return refusal(screenKey("settingsPrinterAddressHoldsUserPart"),
                       PrinterConnectionProblem::addressHoldsUserPart);
    case LanAddress::AddressPart::query:
        return refusal(screenKey("settingsPrinterAddressHoldsQuery"),
                       PrinterConnectionProblem::addressHoldsQuery);
    case LanAddress::AddressPart::fragment: break;
    }
    return refusal(screenKey("settingsPrinterAddressHoldsFragment"),
                   PrinterConnectionProblem::addressHoldsFragment);
}

} // namespace

std::optional<PrinterConnectionUri> PrinterConnectionUri::parse(const QString& text) {
    if (std::any_of(text.begin(), text.end(), isControl)) return std::nullopt;
    PrinterConnectionUri uri;
    qsizetype pos = 0;
    // A scheme is a letter, then letters, digits, "+", "-" or ".", then ":".
    if (!text.isEmpty() && isAsciiAlpha(text.front())) {
        qsizetype end = 1;
        while (end < text.size() &&
               (isAsciiAlpha(text[end]) || isAsciiDigit(text[end]) || text[end] == QLatin1Char('+') ||
                text[end] == QLatin1Char('-') || text[end] == QLatin1Char('.'))) {
            ++end;
        }
        if (end < text.size() && text[end] == QLatin1Char(':')) {
            uri.scheme = text.left(end).toLower();
            pos = end + 1;
        }
    }
    if (text.mid(pos, 2) == QLatin1String("//")) {
        pos += 2;
        qsizetype end = pos;
        while (end < text.size() && text[end] != QLatin1Char('/') && text[end] != QLatin1Char('?') &&
               text[end] != QLatin1Char('#')) {
            if (!isAuthorityChar(text[end])) return std::nullopt;
            ++end;
        }
        uri.hasAuthority = true;
        uri.authority = text.mid(pos, end - pos);
        pos = end;
    }
    const qsizetype fragment = text.indexOf(QLatin1Char('#'), pos);
    const QString rest = fragment < 0 ? text.mid(pos) : text.mid(pos, fragment - pos);
    const qsizetype question = rest.indexOf(QLatin1Char('?'));
    if (question < 0) {
        uri.path = rest;
    } else {
        uri.path = rest.left(question);
        uri.query = rest.mid(question + 1);
    }
    return uri;
}

std::vector<std::pair<QString, QString>> PrinterConnectionUri::queryParameters() const {
    std::vector<std::pair<QString, QString>> parameters;
    if (!query) return parameters;
    for (const QString& piece : query->split(QLatin1Char('&'))) {
        if (piece.isEmpty()) continue;
        const qsizetype equals = piece.indexOf(QLatin1Char('='));
        if (equals < 0) {
            parameters.emplace_back(decodeQueryComponent(piece), QString());
        } else {
            parameters.emplace_back(decodeQueryComponent(piece.left(equals)),
                                    decodeQueryComponent(piece.mid(equals + 1)));
        }
    }
    return parameters;
}

std::optional<PrinterHostPort> PrinterHostPort::fromAuthority(const QString& authority) {
    const std::optional<LanAddress::HostAndPort> split = LanAddress::splitAuthority(authority);
    if (!split) return std::nullopt;
    return PrinterHostPort{split->host, split->portDigits};
}

std::optional<qint64> PrinterHostPort::portValue() const {
    if (!portDigits) return std::nullopt;
    bool ok = false;
    const qint64 value = portDigits->toLongLong(&ok);
    if (!ok) return std::nullopt;
    return value;
}

QString decodeQueryComponent(const QString& text) {
    const QByteArray in = text.toUtf8();
    QByteArray out;
    out.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        const char c = in[i];
        if (c == '+') {
            out.append(' ');
        } else if (c == '%' && i + 2 < in.size() && hexValue(in[i + 1]) >= 0 && hexValue(in[i + 2]) >= 0) {
            out.append(static_cast<char>(hexValue(in[i + 1]) * 16 + hexValue(in[i + 2])));
            i += 2;
        } else {
            out.append(c);
        }
    }
    return QString::fromUtf8(out);
}

QString printerConnectionIdentity(const QString& connectionUri, const QString& connectionType) {
    const QString trimmed = connectionUri.trimmed();
    const auto fallback = [&] {
        return connectionType.trimmed().toLower() + QLatin1Char('|') + trimmed.toLower();
    };
    const auto uri = PrinterConnectionUri::parse(trimmed);
    if (!uri || uri->scheme.isEmpty()) return fallback();

    if (uri->scheme == QLatin1String("tcp")) {
        const auto hostPort = PrinterHostPort::fromAuthority(uri->authority);
        if (!hostPort) return fallback();
        QString port = kDefaultTcpPort;
        if (hostPort->portDigits) {
            const auto value = hostPort->portValue();
            if (!value) return fallback();
            port = QString::number(*value);
        }
        // One machine however its address is written: "192.168.001.020" and "192.168.1.20",
        // "[::ffff:192.168.1.20]" and "192.168.1.20", "[FE80:0:0::1]" and "[fe80::1]".
        return QStringLiteral("network|tcp://") + LanAddress::sameMachineKey(hostPort->host) +
               QLatin1Char(':') + port;
    }
    if (uri->scheme == QLatin1String("usb")) {
        std::vector<std::pair<QString, QString>> kept;
        for (const auto& [name, value] : uri->queryParameters()) {
            if (name.toLower() == QLatin1String("deviceid")) continue;
            kept.emplace_back(name.toLower(), value.trimmed().toLower());
        }
        std::stable_sort(kept.begin(), kept.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        QStringList pairs;
        for (const auto& [name, value] : kept)
            pairs << name + QLatin1Char('=') + value;
        QString identity = QStringLiteral("usb|usb://") + uri->authority.toLower() + uri->path.toLower();
        if (!pairs.isEmpty()) identity += QLatin1Char('?') + pairs.join(QLatin1Char('&'));
        return identity;
    }
    if (uri->scheme == QLatin1String("bluetooth") || uri->scheme == QLatin1String("bt")) {
        const qsizetype separator = trimmed.indexOf(QLatin1String("://"));
        if (separator < 0) return fallback();
        QString address = trimmed.mid(separator + 3);
        const qsizetype question = address.indexOf(QLatin1Char('?'));
        if (question >= 0) address = address.left(question);
        return QStringLiteral("bluetooth|bluetooth://") + address.trimmed().toUpper();
    }
    return fallback();
}

QString storedConnectionIdentity(const QString& identity) {
    static const QString network = QStringLiteral("network|");
    if (!identity.startsWith(network)) return identity;
    return printerConnectionIdentity(identity.mid(network.size()), QStringLiteral("network"));
}

QString normalizeConnectionUri(const QString& connectionType, const QString& connectionText) {
    const QString type = connectionType.trimmed().toLower();
    QString text = connectionText.trimmed();
    if (text.isEmpty())
        throw formatError(TableText{screenKey("settingsConnectionRequired")},
                          PrinterConnectionProblem::required);

    if (type == QLatin1String("network")) {
        // The address as the payment-device page reads it: a port typed with the host is the port.
        const LanAddress::AddressReading address = LanAddress::readAddress(text);
        // A part besides the host and port is named first, whatever else is wrong.
        if (const std::optional<LanAddress::AddressPart> part = address.heldPart())
            throw printerAddressHoldsPart(*part);
        if (address.is(LanAddress::unreadable))
            throw formatError(TableText{screenKey("settingsPrinterHostInvalid")},
                              PrinterConnectionProblem::hostInvalid);
        static const QStringList tcpSchemes{QStringLiteral("tcp"), QStringLiteral("socket"),
                                            QStringLiteral("network")};
        if (!address.scheme.isEmpty() && !tcpSchemes.contains(address.scheme)) {
            throw formatError(TableText{screenKey("settingsPrinterTcpRequired")},
                              PrinterConnectionProblem::tcpRequired);
        }
        if (address.is(LanAddress::portInvalid))
            throw formatError(TableText{screenKey("settingsPrinterPortInvalid")},
                              PrinterConnectionProblem::portInvalid);
        if (!address.ok()) throw formatError(*address.reason, address.problem);
        // The address the transport will connect to, so the stored one is the one used.
        return QStringLiteral("tcp://") + address.host + QLatin1Char(':') +
               QString::number(address.port.value_or(9100));
    }
    if (type == QLatin1String("usb")) {
        if (text.startsWith(QLatin1String("usb://"), Qt::CaseInsensitive)) return text;
        return QStringLiteral("usb://") + text;
    }
    if (type == QLatin1String("bluetooth")) {
        static const QRegularExpression scheme(QStringLiteral("^(bluetooth|bt)://"),
                                               QRegularExpression::CaseInsensitiveOption);
        static const QRegularExpression mac(QStringLiteral("^[0-9A-F]{2}(:[0-9A-F]{2}){5}$"));
        const QString address = QString(text).remove(scheme).trimmed().toUpper();
        if (!mac.match(address).hasMatch())
            throw formatError(TableText{screenKey("settingsPrinterBluetoothInvalid")},
                              PrinterConnectionProblem::bluetoothInvalid);
        return QStringLiteral("bluetooth://") + address;
    }
    throw formatError(TableText{screenKey("settingsPrinterKindUnsupported"), {{"{kind}", connectionType}}},
                      PrinterConnectionProblem::kindUnsupported,
                      Json{{"kind", connectionType.toStdString()}});
}

QString installedPrinterUri(const QString& printerName) {
    return QStringLiteral("usb://windows?name=") +
           QString::fromLatin1(printerName.toUtf8().toPercentEncoding());
}

InstalledPrinterName installedPrinterName(const QString& connectionUri) {
    const qsizetype start = connectionUri.indexOf(QLatin1String("name="));
    if (start < 0)
        return {std::nullopt, QStringLiteral("Windows printer URI must contain the installed printer name.")};
    const qsizetype from = start + 5;
    const qsizetype end = connectionUri.indexOf(QLatin1Char('&'), from);
    const QString name =
        decodeQueryComponent(end < 0 ? connectionUri.mid(from) : connectionUri.mid(from, end - from));
    if (name.isEmpty()) return {std::nullopt, QStringLiteral("Installed Windows printer name is empty.")};
    return {name, QString()};
}

} // namespace tpos
