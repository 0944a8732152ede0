#include "core/utils/clock.h"

#include <chrono>

namespace tpos {

UtcTime SystemClock::now() const {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    return UtcTime::fromMicros(std::chrono::duration_cast<std::chrono::microseconds>(since).count());
}

std::int64_t SystemClock::steadyMillis() const {
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
}

} // namespace tpos
