#pragma once

#include "core/utils/json.h"

namespace tpos {

// The register's offline rules. Only the two flags are read here; every other key of the server's
// object (queue-number settings among them) is kept in `raw` and survives storing and reading.
struct OfflineSettings {
    bool requireShift = false;
    bool allowOfflineSales = true;
    Json raw = Json::object();

    static OfflineSettings fromJson(const Json& object);
    // `raw` with the two flags written back as the booleans read.
    Json toJson() const;

    friend bool operator==(const OfflineSettings&, const OfflineSettings&) = default;
};

} // namespace tpos
