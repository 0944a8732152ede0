#include "core/api/retry_after.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QTime>

#include <algorithm>

namespace tpos {

namespace {

// The largest wait read from delta-seconds: a longer one, or one of more digits than fit, is this
// (what HTTP caches do with a number too large for them).
constexpr std::int64_t longestReadWait = std::int64_t{1} << 31;

int monthNumber(const QString& name) {
    static const QStringList months = {QStringLiteral("jan"), QStringLiteral("feb"), QStringLiteral("mar"),
                                       QStringLiteral("apr"), QStringLiteral("may"), QStringLiteral("jun"),
                                       QStringLiteral("jul"), QStringLiteral("aug"), QStringLiteral("sep"),
                                       QStringLiteral("oct"), QStringLiteral("nov"), QStringLiteral("dec")};
    return static_cast<int>(months.indexOf(name.toLower())) + 1; // 0 when it is no month
}

} // namespace

std::optional<std::chrono::seconds> RetryAfter::wait(const QByteArray& value, UtcTime now) {
    const QByteArray text = value.trimmed();
    if (text.isEmpty()) return std::nullopt;
    bool digitsOnly = true;
    for (const char c : text)
        digitsOnly = digitsOnly && c >= '0' && c <= '9';
    if (digitsOnly) {
        std::int64_t seconds = 0;
        for (const char c : text) {
            seconds = seconds * 10 + (c - '0');
            if (seconds >= longestReadWait) return std::chrono::seconds(longestReadWait);
        }
        if (seconds == 0) return std::nullopt;
        return std::chrono::seconds(seconds);
    }
    const std::optional<UtcTime> until = httpDate(text, now);
    if (!until || *until <= now) return std::nullopt;
    const std::int64_t leftMicros = until->micros() - now.micros();
    return std::chrono::seconds(std::min(longestReadWait, (leftMicros + 999999) / 1000000));
}

std::optional<UtcTime> RetryAfter::httpDate(const QByteArray& value, UtcTime now) {
    // IMF-fixdate "Sun, 06 Nov 1994 08:49:37 GMT", RFC 850 "Sunday, 06-Nov-94 08:49:37 GMT" and
    // asctime "Sun Nov  6 08:49:37 1994". The day's name is not checked against the date.
    static const QRegularExpression fixdate(
        QStringLiteral(R"(^[A-Za-z]{3}, (\d{2}) ([A-Za-z]{3}) (\d{4}) (\d{2}):(\d{2}):(\d{2}) GMT$)"));
    static const QRegularExpression rfc850(
        QStringLiteral(R"(^[A-Za-z]{6,9}, (\d{2})-([A-Za-z]{3})-(\d{2}) (\d{2}):(\d{2}):(\d{2}) GMT$)"));
    static const QRegularExpression asctime(
        QStringLiteral(R"(^[A-Za-z]{3} ([A-Za-z]{3}) ([ \d]\d) (\d{2}):(\d{2}):(\d{2}) (\d{4})$)"));
    const QString text = QString::fromLatin1(value);
    int year = 0, month = 0, day = 0;
    QStringList clock;
    if (const QRegularExpressionMatch m = fixdate.match(text); m.hasMatch()) {
        day = m.captured(1).toInt();
        month = monthNumber(m.captured(2));
        year = m.captured(3).toInt();
        clock = {m.captured(4), m.captured(5), m.captured(6)};
    } else if (const QRegularExpressionMatch m = rfc850.match(text); m.hasMatch()) {
        day = m.captured(1).toInt();
        month = monthNumber(m.captured(2));
        // Two digits of the year: this century's, unless that is more than 50 years ahead.
        const int thisYear = now.toQDateTime().date().year();
        year = thisYear / 100 * 100 + m.captured(3).toInt();
        if (year > thisYear + 50) year -= 100;
        clock = {m.captured(4), m.captured(5), m.captured(6)};
    } else if (const QRegularExpressionMatch m = asctime.match(text); m.hasMatch()) {
        month = monthNumber(m.captured(1));
        day = m.captured(2).trimmed().toInt();
        year = m.captured(6).toInt();
        clock = {m.captured(3), m.captured(4), m.captured(5)};
    } else {
        return std::nullopt;
    }
    const QDate date(year, month, day);
    const QTime time(clock[0].toInt(), clock[1].toInt(), clock[2].toInt());
    if (month == 0 || !date.isValid() || !time.isValid()) return std::nullopt;
    return UtcTime::fromQDateTime(QDateTime(date, time, Qt::UTC));
}

} // namespace tpos
