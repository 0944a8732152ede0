#include "core/utils/lan_address.h"

#include "core/errors/app_exception.h"
#include "core/utils/ascii_digits.h"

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

QString hostToUse(const QString& host) {
    const HostReading reading = readHost(host);
    if (reading.ok()) return reading.host;
    throw AppException(*reading.reason, AppExceptionType::validation, std::nullopt,
                       QString::fromLatin1(reading.problem));
}

} // namespace tpos::LanAddress
