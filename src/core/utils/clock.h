#pragma once

#include "core/utils/utc_time.h"

namespace tpos {

// The source of "now" for code whose behaviour depends on the time, so tests can set it.
class Clock {
public:
    virtual ~Clock() = default;
    virtual UtcTime now() const = 0;
    // Milliseconds from an arbitrary start that only move forward, whatever is done to the wall
    // clock: for lengths of time that a changed system clock must not stretch or cut.
    virtual std::int64_t steadyMillis() const = 0;
};

class SystemClock final : public Clock {
public:
    UtcTime now() const override;
    std::int64_t steadyMillis() const override;
};

// A clock that stands still until it is moved. `set` changes the wall clock alone (as a person
// setting the system clock does); the advance calls are time passing, so both move.
class ManualClock final : public Clock {
public:
    explicit ManualClock(UtcTime start = UtcTime::fromMillis(0)) : _now(start) {}
    UtcTime now() const override { return _now; }
    std::int64_t steadyMillis() const override { return _steadyMicros / 1000; }
    void set(UtcTime time) { _now = time; }
    void advanceSeconds(std::int64_t seconds) { advanceMillis(seconds * 1000); }
    void advanceMillis(std::int64_t millis) {
        _now = _now.addMillis(millis);
        _steadyMicros += millis * 1000;
    }

private:
    UtcTime _now;
    std::int64_t _steadyMicros = 0;
};

} // namespace tpos
