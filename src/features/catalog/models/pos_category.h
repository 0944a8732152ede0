#pragma once

#include "core/utils/json.h"

#include <QLocale>
#include <QString>
#include <optional>

namespace tpos {

// A catalogue category of the product grid.
struct PosCategory {
    QString id;
    QString name; // the plain name, else the Arabic, else the English name; may carry a colour marker
    std::optional<QString> nameAr;
    std::optional<QString> nameEn;
    std::optional<QString> imageUrl;

    static PosCategory fromJson(const Json& object);
    Json toJson() const;
    QString displayName(const QLocale& locale) const;

    friend bool operator==(const PosCategory&, const PosCategory&) = default;
};

} // namespace tpos
