#pragma once

#include "core/utils/json.h"

#include <QString>
#include <optional>

namespace tpos {

// The register (till) this terminal sells on.
struct PosRegister {
    QString id;
    std::optional<QString> name;
    std::optional<QString> code;

    static PosRegister fromJson(const Json& object);
    // The code goes out under both "code" and "register_code".
    Json toJson() const;

    friend bool operator==(const PosRegister&, const PosRegister&) = default;
};

} // namespace tpos
