#include "core/utils/clock.h"

#include <chrono>

namespace tpos {

UtcTime SystemClock::now() const {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    return UtcTime::fromMicros(std::chrono::duration_cast<std::chrono::microseconds>(since).count());
}

} // namespace tpos
