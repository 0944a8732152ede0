#include "core/utils/lan_address.h"

#include "core/errors/app_exception.h"
#include "core/utils/ascii_digits.h"

#include <QRegularExpression>
#include <QStringList>
#include <algorithm>

namespace tpos::LanAddress {

namespace {

bool isLanDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool isHexLabel(const QString& label) {
    if (label.size() < 2 || label[0] != QLatin1Char('0') || label[1].toLower() != QLatin1Char('x'))
        return false;
    return std::all_of(label.begin() + 2, label.end(), [](QChar c) {
        return isLanDigit(c) || (c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f'));
    });
}

bool isDecimalLabel(const QString& label) {
    return !label.isEmpty() && std::all_of(label.begin(), label.end(), isLanDigit);
}

bool isFullStop(QChar c) {
    const char16_t u = c.unicode();
    return u == 0x066B || u == 0x066C || u == 0x3002 || u == 0xFF0E || u == 0xFF61;
}

QString withPlainDots(QString text) {
    for (QChar& c : text) {
        if (isFullStop(c)) c = QLatin1Char('.');
    }
    return text;
}

bool isAsciiLetter(QChar c) {
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

bool isNameChar(QChar c) {
    return isLanDigit(c) || isAsciiLetter(c) || c == QLatin1Char('-') || c == QLatin1Char('_');
}

// Why a name cannot be looked up, or null when it can.
const char* nameProblem(const QString& name) {
    QString body = name;
    if (body.endsWith(QLatin1Char('.'))) body.chop(1);
    bool tooLong = body.size() > 253;
    for (const QString& label : body.split(QLatin1Char('.'))) {
        if (label.isEmpty() || !std::all_of(label.begin(), label.end(), isNameChar) ||
            label.front() == QLatin1Char('-') || label.back() == QLatin1Char('-'))
            return nameInvalid;
        tooLong = tooLong || label.size() > 63;
    }
    return tooLong ? nameTooLong : nullptr;
}

HostReading refusedLanHost(const QString& host, const char* code, const char* key) {
    HostReading reading;
    reading.host = host;
    reading.problem = code;
    reading.reason = TableText{key};
    return reading;
}

} // namespace

QString typedText(const QString& text) {
    return withPlainDots(toAsciiDigits(text.trimmed()));
}

HostReading readHost(const QString& text) {
    const QString host = withPlainDots(text);
    HostReading reading;
    reading.host = host;
    if (host.isEmpty() || host.startsWith(QLatin1Char('[')) || host.contains(QLatin1Char(':')))
        return reading;
    const QStringList labels = host.split(QLatin1Char('.'));
    const bool digitsAndDots =
        std::all_of(host.begin(), host.end(), [](QChar c) { return isLanDigit(c) || c == QLatin1Char('.'); });
    if (!digitsAndDots) {
        // A name unless every part is a number: "0x7f.0.0.1" or "10.0x1" would be read as an address.
        const bool numeric = std::all_of(labels.begin(), labels.end(), [](const QString& label) {
            return isDecimalLabel(label) || isHexLabel(label);
        });
        if (numeric) return refusedLanHost(host, notDecimal, screenKey("lanAddressNotDecimal"));
        const char* problem = nameProblem(host);
        if (problem == nameInvalid) return refusedLanHost(host, problem, screenKey("lanAddressNameInvalid"));
        if (problem == nameTooLong) return refusedLanHost(host, problem, screenKey("lanAddressNameTooLong"));
        return reading;
    }
    if (labels.size() != 4 || !std::all_of(labels.begin(), labels.end(), isDecimalLabel))
        return refusedLanHost(host, notFourNumbers, screenKey("lanAddressNotFourNumbers"));
    QStringList octets;
    for (const QString& label : labels) {
        QString digits = label;
        while (digits.size() > 1 && digits.front() == QLatin1Char('0'))
            digits.remove(0, 1);
        const int value = digits.size() > 3 ? 256 : digits.toInt();
        if (value > 255) return refusedLanHost(host, octetOutOfRange, screenKey("lanAddressOctetOutOfRange"));
        octets << QString::number(value);
    }
    reading.host = octets.join(QLatin1Char('.'));
    return reading;
}

bool writtenPlainly(const QString& host) {
    static const QString marks = QStringLiteral("-._~");
    if (host.startsWith(QLatin1Char('['))) return true;
    return std::all_of(host.begin(), host.end(),
                       [](QChar c) { return isLanDigit(c) || isAsciiLetter(c) || marks.contains(c); });
}

std::optional<HostAndPort> splitAuthority(const QString& authority) {
    const QString hostPort = authority.mid(authority.lastIndexOf(QLatin1Char('@')) + 1);
    HostAndPort result;
    qsizetype portFrom = -1;
    if (hostPort.startsWith(QLatin1Char('['))) {
        const qsizetype close = hostPort.indexOf(QLatin1Char(']'));
        if (close < 0) return std::nullopt;
        const QString literal = hostPort.mid(1, close - 1);
        const bool v6 = !literal.isEmpty() && std::all_of(literal.begin(), literal.end(), [](QChar c) {
            return isLanDigit(c) || c == QLatin1Char(':') || c == QLatin1Char('.') ||
                   (c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f'));
        });
        if (!v6) return std::nullopt;
        result.host = hostPort.left(close + 1).toLower();
        if (close + 1 < hostPort.size()) {
            if (hostPort.at(close + 1) != QLatin1Char(':')) return std::nullopt;
            portFrom = close + 2;
        }
    } else {
        const qsizetype colon = hostPort.indexOf(QLatin1Char(':'));
        result.host = (colon < 0 ? hostPort : hostPort.left(colon)).toLower();
        if (!result.host.isEmpty() && !writtenPlainly(result.host)) return std::nullopt;
        if (colon >= 0) portFrom = colon + 1;
    }
    if (portFrom >= 0 && portFrom < hostPort.size()) {
        const QString digits = hostPort.mid(portFrom);
        if (!std::all_of(digits.begin(), digits.end(), isLanDigit)) return std::nullopt;
        result.portDigits = digits;
    }
    return result;
}

namespace {

bool isSchemeChar(QChar c) {
    return isAsciiLetter(c) || isLanDigit(c) || c == QLatin1Char('+') || c == QLatin1Char('-') ||
           c == QLatin1Char('.');
}

// A port's number, none when it is not one from 1 to 65535 (digits too many to read are none too).
std::optional<int> portOfDigits(const QString& digits) {
    if (digits.isEmpty() || digits.size() > 9) return std::nullopt;
    const int value = digits.toInt();
    if (value < 1 || value > 65535) return std::nullopt;
    return value;
}

AddressReading refusedAddress(AddressReading reading, const char* code,
                              std::optional<TableText> reason = {}) {
    reading.problem = code;
    reading.reason = std::move(reason);
    return reading;
}

} // namespace

AddressReading readAddress(const QString& typed, const QString& portField) {
    AddressReading reading;
    QString rest = typedText(typed);
    if (std::any_of(rest.begin(), rest.end(),
                    [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; }))
        return refusedAddress(reading, unreadable);
    if (const qsizetype separator = rest.indexOf(QLatin1String("://")); separator >= 0) {
        const QString scheme = rest.left(separator);
        if (scheme.isEmpty() || !isAsciiLetter(scheme.front()) ||
            !std::all_of(scheme.begin(), scheme.end(), isSchemeChar))
            return refusedAddress(reading, unreadable);
        reading.scheme = scheme.toLower();
        rest = rest.mid(separator + 3);
    }
    static const QRegularExpression pathStart(QStringLiteral("[/?#]"));
    if (const qsizetype end = rest.indexOf(pathStart); end >= 0) rest.truncate(end);
    const std::optional<HostAndPort> split = splitAuthority(rest);
    if (!split || split->host.isEmpty()) return refusedAddress(reading, unreadable);
    const HostReading host = readHost(split->host);
    reading.host = host.host;
    if (!host.ok()) return refusedAddress(reading, host.problem, host.reason);
    const QString field = toAsciiDigits(portField.trimmed());
    std::optional<int> fieldPort;
    if (!field.isEmpty()) {
        fieldPort = std::all_of(field.begin(), field.end(), isLanDigit) ? portOfDigits(field) : std::nullopt;
        if (!fieldPort) return refusedAddress(reading, portInvalid);
    }
    if (!split->portDigits) {
        reading.port = fieldPort;
        return reading;
    }
    const std::optional<int> typedPort = portOfDigits(*split->portDigits);
    if (!typedPort) return refusedAddress(reading, portInvalid);
    if (fieldPort && *fieldPort != *typedPort) {
        return refusedAddress(
            reading, portsDisagree,
            TableText{screenKey("lanAddressPortsDisagree"),
                      {{"{typed}", QString::number(*typedPort)}, {"{field}", QString::number(*fieldPort)}}});
    }
    reading.port = typedPort;
    return reading;
}

QString socketHost(const QString& host) {
    if (host.size() > 2 && host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        return host.mid(1, host.size() - 2);
    return host;
}

QString hostToUse(const QString& host) {
    const HostReading reading = readHost(host);
    if (reading.ok()) return reading.host;
    throw AppException(*reading.reason, AppExceptionType::validation, std::nullopt,
                       QString::fromLatin1(reading.problem));
}

} // namespace tpos::LanAddress
