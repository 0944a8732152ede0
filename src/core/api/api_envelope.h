#pragma once

#include "core/utils/json.h"

#include <QString>
#include <optional>

namespace tpos {

// The unwrapped reply of an envelope request: data is always a JSON object (a list arrives as
// {"items": list}; null, numbers and texts as an empty object).
struct ApiEnvelope {
    Json data = Json::object();
    std::optional<QString> message;
};

} // namespace tpos
