#pragma once

#include "core/money/fils_money.h"
#include "core/utils/json.h"

#include <QString>
#include <cstdint>
#include <optional>

namespace tpos {

// One variant (size, colour...) of a catalogue product.
struct PosProductVariant {
    QString id;
    QString name;
    std::optional<QString> nameAr;
    std::optional<QString> nameEn;
    Fils priceFils = 0;
    std::optional<QString> sku;
    std::optional<QString> barcode;
    std::optional<std::int64_t> stockQuantity;
    bool isActive = true;

    // A variant without a price of its own sells at `productPriceFils`. `stockOverride`, when given,
    // replaces what the object says about stock (balances sent beside the catalogue).
    static PosProductVariant fromJson(const Json& object, Fils productPriceFils,
                                      std::optional<std::int64_t> stockOverride = std::nullopt);
    Json toJson() const;

    friend bool operator==(const PosProductVariant&, const PosProductVariant&) = default;
};

} // namespace tpos
