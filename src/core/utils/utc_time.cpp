#include "core/utils/utc_time.h"

#include <QRegularExpression>
#include <QTimeZone>

namespace tpos {

namespace {
constexpr std::int64_t kMicrosPerDay = 86400LL * 1000000LL;

std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

// The form toIsoString writes ("2024-01-02T03:04:05.678Z", or six fraction digits), read without the
// general pattern: a list of stored records holds thousands of such times. Anything else, a valid
// time of another form included, gives none here.
std::optional<std::int64_t> writtenFormMicros(const QString& text) {
    const qsizetype size = text.size();
    if (size != 24 && size != 27) return std::nullopt;
    const QChar* c = text.constData();
    bool ok = true;
    const auto number = [&](int at, int count) {
        int value = 0;
        for (int i = at; i < at + count; ++i) {
            const char16_t u = c[i].unicode();
            ok = ok && u >= u'0' && u <= u'9';
            value = value * 10 + (u - u'0');
        }
        return value;
    };
    const auto is = [&](int at, char16_t expected) { ok = ok && c[at].unicode() == expected; };
    is(4, u'-');
    is(7, u'-');
    is(10, u'T');
    is(13, u':');
    is(16, u':');
    is(19, u'.');
    is(static_cast<int>(size) - 1, u'Z');
    const int year = number(0, 4);
    const int month = number(5, 2);
    const int day = number(8, 2);
    const int hour = number(11, 2);
    const int minute = number(14, 2);
    const int second = number(17, 2);
    const int fraction = number(20, static_cast<int>(size) - 21);
    if (!ok || hour > 23 || minute > 59 || second > 59) return std::nullopt;
    const QDate date(year, month, day);
    if (!date.isValid()) return std::nullopt;
    const std::int64_t micro = size == 24 ? fraction * 1000LL : fraction;
    return QDate(1970, 1, 1).daysTo(date) * kMicrosPerDay +
           (hour * 3600LL + minute * 60LL + second) * 1000000LL + micro;
}
} // namespace

UtcTime UtcTime::fromQDateTime(const QDateTime& dateTime) {
    return UtcTime::fromMillis(dateTime.toMSecsSinceEpoch());
}

QDateTime UtcTime::toQDateTime() const {
    return QDateTime::fromMSecsSinceEpoch(millis(), Qt::UTC);
}

QDateTime UtcTime::toLocal() const {
    return QDateTime::fromMSecsSinceEpoch(millis());
}

QString UtcTime::toIsoString() const {
    const std::int64_t day = floorDiv(_micros, kMicrosPerDay);
    const std::int64_t inDay = _micros - day * kMicrosPerDay;
    const QDate date = QDate(1970, 1, 1).addDays(day);
    const int hour = static_cast<int>(inDay / 3600000000LL);
    const int minute = static_cast<int>((inDay / 60000000LL) % 60);
    const int second = static_cast<int>((inDay / 1000000LL) % 60);
    const int micro = static_cast<int>(inDay % 1000000LL);
    QString text = QStringLiteral("%1-%2-%3T%4:%5:%6.")
                       .arg(date.year(), 4, 10, QLatin1Char('0'))
                       .arg(date.month(), 2, 10, QLatin1Char('0'))
                       .arg(date.day(), 2, 10, QLatin1Char('0'))
                       .arg(hour, 2, 10, QLatin1Char('0'))
                       .arg(minute, 2, 10, QLatin1Char('0'))
                       .arg(second, 2, 10, QLatin1Char('0'));
    if (micro % 1000 == 0) {
        text += QStringLiteral("%1Z").arg(micro / 1000, 3, 10, QLatin1Char('0'));
    } else {
        text += QStringLiteral("%1Z").arg(micro, 6, 10, QLatin1Char('0'));
    }
    return text;
}

std::optional<UtcTime> UtcTime::parse(const QString& input) {
    if (const auto written = writtenFormMicros(input)) return UtcTime::fromMicros(*written);
    static const QRegularExpression pattern(QStringLiteral(
        R"(^([+-]?\d{4,6})-(\d{2})-(\d{2})(?:[T ](\d{2})(?::?(\d{2})(?::?(\d{2})(?:[.,](\d+))?)?)?)?)"
        R"(\s*(Z|z|[+-]\d{2}(?::?\d{2})?)?$)"));
    const QString text = input.trimmed();
    const auto match = pattern.match(text);
    if (!match.hasMatch()) return std::nullopt;

    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    if (!date.isValid()) return std::nullopt;
    const int hour = match.captured(4).isEmpty() ? 0 : match.captured(4).toInt();
    const int minute = match.captured(5).isEmpty() ? 0 : match.captured(5).toInt();
    const int second = match.captured(6).isEmpty() ? 0 : match.captured(6).toInt();
    if (hour > 24 || minute > 59 || second > 59 || (hour == 24 && (minute != 0 || second != 0))) {
        return std::nullopt;
    }
    // Fraction digits beyond microseconds are cut, not rounded.
    const QString fraction = (match.captured(7) + QStringLiteral("000000")).left(6);
    const std::int64_t micro = fraction.toLongLong();

    const std::int64_t days = QDate(1970, 1, 1).daysTo(date);
    std::int64_t micros =
        days * kMicrosPerDay + ((hour * 3600LL + minute * 60LL + second) * 1000000LL) + micro;

    const QString zone = match.captured(8);
    if (zone.isEmpty()) {
        // No zone: the text is local wall time.
        const QDateTime local(date, QTime(hour == 24 ? 0 : hour, minute, second), Qt::LocalTime);
        std::int64_t offsetSeconds = local.offsetFromUtc();
        micros -= offsetSeconds * 1000000LL;
    } else if (zone != QLatin1String("Z") && zone != QLatin1String("z")) {
        const int sign = zone.startsWith(QLatin1Char('-')) ? -1 : 1;
        const QString digits = zone.mid(1).remove(QLatin1Char(':'));
        const int offH = digits.left(2).toInt();
        const int offM = digits.size() >= 4 ? digits.mid(2, 2).toInt() : 0;
        micros -= sign * (offH * 3600LL + offM * 60LL) * 1000000LL;
    }
    return UtcTime::fromMicros(micros);
}

} // namespace tpos
