#pragma once

#include "core/utils/json.h"

#include <QString>
#include <cstdint>
#include <optional>

namespace tpos {

// Keys and figures of the local stock ledger.
namespace StockKey {

// "product:variant" when the variant id is not blank (joined as it is), else the product id.
QString of(const QString& productId, const std::optional<QString>& variantId);

// A whole stock figure: an integer; another number or a numeric text rounded down; else none.
std::optional<std::int64_t> quantity(const Json& object, const char* key);

} // namespace StockKey
} // namespace tpos
