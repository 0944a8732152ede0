#pragma once

#include "core/utils/json.h"

#include <cstdint>
#include <optional>

namespace tpos {

// One weekly window in which a product may be sold, in store time. A window whose end is before
// its start runs overnight into the next day; equal start and end mean the whole day.
struct AvailabilitySchedule {
    std::optional<std::int64_t> dayOfWeek; // 0 Sunday ... 6 Saturday; none is every day
    std::optional<int> startMinute;        // inclusive, minute of the day 0..1439
    std::optional<int> endMinute;          // exclusive
    bool isAvailable = true;               // a window switched off never matches

    static AvailabilitySchedule fromJson(const Json& object);
    // "HH:MM" (further parts such as seconds ignored) to a minute of the day; none when unreadable.
    static std::optional<int> timeToMinute(const Json& value);

    bool matches(int weekday, int minute) const;

    friend bool operator==(const AvailabilitySchedule&, const AvailabilitySchedule&) = default;
};

} // namespace tpos
