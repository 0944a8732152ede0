#include "core/utils/lan_address.h"

#include "core/errors/app_exception.h"
#include "core/utils/ascii_digits.h"

#include <QStringList>
#include <algorithm>
#include <array>
#include <vector>

namespace tpos::LanAddress {

namespace {

bool isLanDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool isLanHexDigit(QChar c) {
    return isLanDigit(c) || (c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f'));
}

bool isHexLabel(const QString& label) {
    if (label.size() < 2 || label[0] != QLatin1Char('0') || label[1].toLower() != QLatin1Char('x'))
        return false;
    return std::all_of(label.begin() + 2, label.end(), isLanHexDigit);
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

// The characters an address is written with: ASCII letters, digits and "-._~".
bool isPlainAddressChar(QChar c) {
    static const QString marks = QStringLiteral("-._~");
    return isLanDigit(c) || isAsciiLetter(c) || marks.contains(c);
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

// The four numbers of an IPv4 address written in decimal (zero-padded ones too), or the problem.
const char* readDecimalOctets(const QStringList& labels, std::array<int, 4>& octets) {
    if (labels.size() != 4 || !std::all_of(labels.begin(), labels.end(), isDecimalLabel))
        return notFourNumbers;
    for (int at = 0; at < 4; ++at) {
        QString digits = labels[at];
        while (digits.size() > 1 && digits.front() == QLatin1Char('0'))
            digits.remove(0, 1);
        const int value = digits.size() > 3 ? 256 : digits.toInt();
        if (value > 255) return octetOutOfRange;
        octets[at] = value;
    }
    return nullptr;
}

QString dottedOctets(int a, int b, int c, int d) {
    return QStringLiteral("%1.%2.%3.%4").arg(a).arg(b).arg(c).arg(d);
}

using Ipv6Groups = std::array<quint16, 8>;

// Groups of an IPv6 literal's side of "::" (or of the whole literal), appended to `groups`; the
// last group of the literal may be an IPv4 address, which counts for two. False when malformed.
bool appendIpv6Groups(const QString& side, bool mayEndInIpv4, std::vector<quint16>& groups) {
    if (side.isEmpty()) return true;
    const QStringList parts = side.split(QLatin1Char(':'));
    for (qsizetype at = 0; at < parts.size(); ++at) {
        const QString& part = parts[at];
        if (mayEndInIpv4 && at == parts.size() - 1 && part.contains(QLatin1Char('.'))) {
            std::array<int, 4> octets{};
            if (readDecimalOctets(part.split(QLatin1Char('.')), octets)) return false;
            groups.push_back(quint16(octets[0] << 8 | octets[1]));
            groups.push_back(quint16(octets[2] << 8 | octets[3]));
            continue;
        }
        if (part.isEmpty() || part.size() > 4 || !std::all_of(part.begin(), part.end(), isLanHexDigit))
            return false;
        groups.push_back(quint16(part.toUInt(nullptr, 16)));
    }
    return true;
}

// The eight groups of an IPv6 literal (without brackets); none when it is not one.
std::optional<Ipv6Groups> ipv6Groups(const QString& text) {
    const qsizetype gap = text.indexOf(QLatin1String("::"));
    const QString head = gap < 0 ? text : text.left(gap);
    const QString tail = gap < 0 ? QString() : text.mid(gap + 2);
    if (tail.contains(QLatin1String("::"))) return std::nullopt;
    std::vector<quint16> before;
    std::vector<quint16> after;
    if (!appendIpv6Groups(head, gap < 0, before) || !appendIpv6Groups(tail, true, after)) return std::nullopt;
    const std::size_t written = before.size() + after.size();
    if (gap < 0 ? written != 8 : written > 7) return std::nullopt;
    Ipv6Groups groups{};
    std::copy(before.begin(), before.end(), groups.begin());
    std::copy(after.begin(), after.end(), groups.end() - qsizetype(after.size()));
    return groups;
}

// An IPv4 address written as IPv6 (::ffff:a.b.c.d).
bool isMappedIpv4(const Ipv6Groups& groups) {
    return std::all_of(groups.begin(), groups.begin() + 5, [](quint16 group) { return group == 0; }) &&
           groups[5] == 0xffff;
}

QString mappedIpv4(const Ipv6Groups& groups) {
    return dottedOctets(groups[6] >> 8, groups[6] & 0xff, groups[7] >> 8, groups[7] & 0xff);
}

// The one written form of an IPv6 address: hexadecimal in lower case without leading zeros, the
// longest run of two or more zero groups (the first of equal runs) as "::", an IPv4 address written
// as IPv6 with its last two groups in dotted decimal.
QString ipv6Text(const Ipv6Groups& groups) {
    if (isMappedIpv4(groups)) return QStringLiteral("::ffff:") + mappedIpv4(groups);
    int runStart = -1;
    int runLength = 0;
    for (int at = 0; at < 8;) {
        if (groups[at] != 0) {
            ++at;
            continue;
        }
        int end = at;
        while (end < 8 && groups[end] == 0)
            ++end;
        if (end - at > runLength && end - at >= 2) {
            runStart = at;
            runLength = end - at;
        }
        at = end;
    }
    QString text;
    for (int at = 0; at < 8; ++at) {
        if (at == runStart) {
            text += QLatin1String("::");
            at += runLength - 1;
            continue;
        }
        if (!text.isEmpty() && !text.endsWith(QLatin1Char(':'))) text += QLatin1Char(':');
        text += QString::number(groups[at], 16);
    }
    return text;
}

bool inBrackets(const QString& host) {
    return host.startsWith(QLatin1Char('['));
}

QString bracketContent(const QString& host) {
    return host.endsWith(QLatin1Char(']')) ? host.mid(1, host.size() - 2) : host.mid(1);
}

} // namespace

QString typedText(const QString& text) {
    return withPlainDots(toAsciiDigits(text.trimmed()));
}

HostReading readHost(const QString& text) {
    const QString host = withPlainDots(text);
    HostReading reading;
    reading.host = host;
    if (host.isEmpty()) return reading;
    if (inBrackets(host) || host.contains(QLatin1Char(':'))) {
        const bool bracketed = inBrackets(host);
        if (bracketed && !host.endsWith(QLatin1Char(']')))
            return refusedLanHost(host, ipv6Invalid, screenKey("lanAddressIpv6Invalid"));
        const QString literal = bracketed ? bracketContent(host) : host;
        // What is not written as IPv6 at all (an IPv4 address, a name) has no place in brackets.
        if (!literal.contains(QLatin1Char(':')))
            return refusedLanHost(host, bracketsHoldIpv6, screenKey("lanAddressBracketsHoldIpv6"));
        const std::optional<Ipv6Groups> groups = ipv6Groups(literal);
        if (!groups) return refusedLanHost(host, ipv6Invalid, screenKey("lanAddressIpv6Invalid"));
        reading.host =
            bracketed ? QLatin1Char('[') + ipv6Text(*groups) + QLatin1Char(']') : ipv6Text(*groups);
        return reading;
    }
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
    std::array<int, 4> octets{};
    const char* problem = readDecimalOctets(labels, octets);
    if (problem == notFourNumbers)
        return refusedLanHost(host, notFourNumbers, screenKey("lanAddressNotFourNumbers"));
    if (problem == octetOutOfRange)
        return refusedLanHost(host, octetOutOfRange, screenKey("lanAddressOctetOutOfRange"));
    reading.host = dottedOctets(octets[0], octets[1], octets[2], octets[3]);
    return reading;
}

QString sameMachineKey(const QString& host) {
    const HostReading reading = readHost(host);
    if (!reading.ok()) return host.toLower();
    if (inBrackets(reading.host) || reading.host.contains(QLatin1Char(':'))) {
        const QString literal = inBrackets(reading.host) ? bracketContent(reading.host) : reading.host;
        const std::optional<Ipv6Groups> groups = ipv6Groups(literal);
        if (groups && isMappedIpv4(*groups)) return mappedIpv4(*groups);
        return QLatin1Char('[') + literal + QLatin1Char(']');
    }
    QString key = reading.host.toLower();
    if (key.endsWith(QLatin1Char('.'))) key.chop(1);
    return key;
}

bool writtenPlainly(const QString& host) {
    if (host.startsWith(QLatin1Char('['))) return true;
    return std::all_of(host.begin(), host.end(), isPlainAddressChar);
}

std::optional<HostAndPort> splitAuthority(const QString& authority) {
    const QString hostPort = authority.mid(authority.lastIndexOf(QLatin1Char('@')) + 1);
    HostAndPort result;
    qsizetype portFrom = -1;
    if (hostPort.startsWith(QLatin1Char('['))) {
        const qsizetype close = hostPort.indexOf(QLatin1Char(']'));
        if (close < 0) return std::nullopt;
        // Whether it is an IPv6 literal is readHost's to say, with the reason when it is not.
        const QString literal = hostPort.mid(1, close - 1);
        const bool plain = std::all_of(literal.begin(), literal.end(), [](QChar c) {
            return c == QLatin1Char(':') || isPlainAddressChar(c);
        });
        if (!plain) return std::nullopt;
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
    // A fragment runs to the end, and a "?" in it starts no query.
    if (const qsizetype hash = rest.indexOf(QLatin1Char('#')); hash >= 0) {
        reading.holdsFragment = hash + 1 < rest.size();
        rest.truncate(hash);
    }
    if (const qsizetype question = rest.indexOf(QLatin1Char('?')); question >= 0) {
        reading.holdsQuery = question + 1 < rest.size();
        rest.truncate(question);
    }
    if (const qsizetype slash = rest.indexOf(QLatin1Char('/')); slash >= 0) {
        reading.path = rest.mid(slash);
        rest.truncate(slash);
    }
    // The user part ends at the last "@" before the host, as splitAuthority reads it.
    reading.holdsUserPart = rest.lastIndexOf(QLatin1Char('@')) > 0;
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

std::optional<AddressPart> AddressReading::heldPart() const {
    if (holdsUserPart) return AddressPart::userPart;
    if (holdsQuery) return AddressPart::query;
    if (holdsFragment) return AddressPart::fragment;
    return std::nullopt;
}

QString partMark(AddressPart part) {
    const QString mark = part == AddressPart::userPart ? QStringLiteral("…@")
                         : part == AddressPart::query  ? QStringLiteral("?…")
                                                       : QStringLiteral("#…");
    return QChar(0x2066) + mark + QChar(0x2069); // LEFT-TO-RIGHT ISOLATE ... POP DIRECTIONAL ISOLATE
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
