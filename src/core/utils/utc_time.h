#pragma once

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <optional>

namespace tpos {

// A UTC instant with microsecond precision. QDateTime keeps only milliseconds, but stored records
// and the wire carry microseconds when they are not zero, and a record read and written again
// must not lose them.
class UtcTime {
public:
    constexpr UtcTime() = default;
    static constexpr UtcTime fromMicros(std::int64_t micros) { return UtcTime(micros); }
    static constexpr UtcTime fromMillis(std::int64_t millis) { return UtcTime(millis * 1000); }
    static UtcTime fromQDateTime(const QDateTime& dateTime);
    // Reads any ISO-8601 text: a date alone, a "T" or a blank before the time, any number of
    // fraction digits, and "Z", an offset or no zone (local time). Anything else gives none.
    static std::optional<UtcTime> parse(const QString& text);

    constexpr std::int64_t micros() const { return _micros; }
    constexpr std::int64_t millis() const {
        return _micros >= 0 ? _micros / 1000 : -((-_micros + 999) / 1000);
    }
    QDateTime toQDateTime() const; // UTC, milliseconds
    QDateTime toLocal() const;
    // "2024-01-02T03:04:05.678Z", or "2024-01-02T03:04:05.678901Z" when the microseconds are not zero.
    QString toIsoString() const;

    constexpr UtcTime addMicros(std::int64_t micros) const { return UtcTime(_micros + micros); }
    constexpr UtcTime addMillis(std::int64_t millis) const { return UtcTime(_micros + millis * 1000); }
    constexpr UtcTime addSeconds(std::int64_t seconds) const { return UtcTime(_micros + seconds * 1000000); }

    friend constexpr auto operator<=>(const UtcTime&, const UtcTime&) = default;

private:
    constexpr explicit UtcTime(std::int64_t micros) : _micros(micros) {}
    std::int64_t _micros = 0;
};

} // namespace tpos
