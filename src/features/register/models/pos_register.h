#pragma once

#include "core/utils/json.h"

#include <QString>
#include <optional>

namespace tpos {

// The register (till) this terminal sells on.
struct PosRegister {
    QString id;
    std::optional<QString> name;
    std::optional<QString> nameAr;
    std::optional<QString> nameEn;
    std::optional<QString> code;

    static PosRegister fromJson(const Json& object);
    // The code goes out under both "code" and "register_code".
    Json toJson() const;
    // The name a screen in `languageCode` shows: the name in that language, else the register's
    // name, else its code, else its id.
    QString shownName(const QString& languageCode) const;

    friend bool operator==(const PosRegister&, const PosRegister&) = default;
};

} // namespace tpos
