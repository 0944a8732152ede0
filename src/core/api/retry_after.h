#pragma once

#include "core/utils/utc_time.h"

#include <QByteArray>
#include <chrono>
#include <optional>

namespace tpos {

// How long a reply's Retry-After header asks the client to wait: delta-seconds ("120") or an
// HTTP-date ("Fri, 31 Dec 1999 23:59:59 GMT", and the two older forms a recipient must still read),
// the date measured against `now`. None when the header is absent, unreadable, or asks for no wait
// at all (0, or a date that has passed): the caller then goes by its own time.
class RetryAfter {
public:
    static std::optional<std::chrono::seconds> wait(const QByteArray& value, UtcTime now);

private:
    static std::optional<UtcTime> httpDate(const QByteArray& value, UtcTime now);
};

} // namespace tpos
