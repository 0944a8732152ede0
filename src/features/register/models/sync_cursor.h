#pragma once

#include "core/utils/json.h"
#include "core/utils/utc_time.h"

#include <QString>
#include <optional>

namespace tpos {

// Where the last pull of server changes stopped.
struct SyncCursor {
    std::optional<QString> value;
    std::optional<UtcTime> updatedAt;

    // A text is the value itself (untrimmed); an object gives "value" and "updated_at"; anything
    // else is the empty cursor.
    static SyncCursor fromJson(const Json& value);
    Json toJson() const;
    // Worth writing into the context record: a value that is neither missing nor empty.
    bool hasValue() const { return value && !value->isEmpty(); }

    friend bool operator==(const SyncCursor&, const SyncCursor&) = default;
};

} // namespace tpos
