#pragma once

#include "core/utils/utc_time.h"

namespace tpos {

// The source of "now" for code whose behaviour depends on the time, so tests can set it.
class Clock {
public:
    virtual ~Clock() = default;
    virtual UtcTime now() const = 0;
};

class SystemClock final : public Clock {
public:
    UtcTime now() const override;
};

// A clock that stands still until it is moved.
class ManualClock final : public Clock {
public:
    explicit ManualClock(UtcTime start = UtcTime::fromMillis(0)) : _now(start) {}
    UtcTime now() const override { return _now; }
    void set(UtcTime time) { _now = time; }
    void advanceSeconds(std::int64_t seconds) { _now = _now.addSeconds(seconds); }
    void advanceMillis(std::int64_t millis) { _now = _now.addMillis(millis); }

private:
    UtcTime _now;
};

} // namespace tpos
