#pragma once

#include "core/utils/json.h"

#include <QString>
#include <optional>

namespace tpos {

// This terminal as the server knows it.
struct PosDevice {
    QString id;
    std::optional<QString> name;
    std::optional<QString> code;

    static PosDevice fromJson(const Json& object);
    // The code goes out under both "serial_number" and "device_code".
    Json toJson() const;

    friend bool operator==(const PosDevice&, const PosDevice&) = default;
};

} // namespace tpos
