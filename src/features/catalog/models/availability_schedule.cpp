#include "features/catalog/models/availability_schedule.h"

#include "core/api/register_json.h"
#include "core/utils/json_read.h"

#include <QStringList>

namespace tpos {

AvailabilitySchedule AvailabilitySchedule::fromJson(const Json& object) {
    AvailabilitySchedule schedule;
    schedule.dayOfWeek = RegisterJson::wholeNumber(RegisterJson::pick(object, {"day_of_week"}));
    schedule.startMinute = timeToMinute(object.value("starts_at", Json()));
    schedule.endMinute = timeToMinute(object.value("ends_at", Json()));
    schedule.isAvailable = RegisterJson::lenientBool(RegisterJson::pick(object, {"is_available"}), true);
    return schedule;
}

std::optional<int> AvailabilitySchedule::timeToMinute(const Json& value) {
    const QString text = JsonRead::asRawText(value).value_or(QString()).trimmed();
    if (text.isEmpty()) return std::nullopt;
    const QStringList parts = text.split(QLatin1Char(':'));
    if (parts.size() < 2) return std::nullopt;
    bool hourOk = false;
    bool minuteOk = false;
    const int hour = parts[0].trimmed().toInt(&hourOk);
    const int minute = parts[1].trimmed().toInt(&minuteOk);
    if (!hourOk || !minuteOk || hour < 0 || hour > 23 || minute < 0 || minute > 59) return std::nullopt;
    return hour * 60 + minute;
}

bool AvailabilitySchedule::matches(int weekday, int minute) const {
    if (!isAvailable) return false;
    const bool onDay = !dayOfWeek || *dayOfWeek == weekday;
    if (!startMinute && !endMinute) return onDay;
    if (!endMinute) return onDay && minute >= *startMinute;
    if (!startMinute) return onDay && minute < *endMinute;
    const int start = *startMinute;
    const int end = *endMinute;
    if (start == end) return onDay;
    if (start < end) return onDay && minute >= start && minute < end;
    // Overnight: the evening part on the day, the morning part on the day after.
    if (!dayOfWeek) return minute >= start || minute < end;
    const std::int64_t nextDay = (*dayOfWeek % 7 + 7 + 1) % 7; // a day outside 0..6 still has a next day
    return (weekday == *dayOfWeek && minute >= start) || (weekday == nextDay && minute < end);
}

} // namespace tpos
