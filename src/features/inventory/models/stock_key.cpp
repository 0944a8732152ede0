#include "features/inventory/models/stock_key.h"

#include "core/utils/json_read.h"

namespace tpos::StockKey {

QString of(const QString& productId, const std::optional<QString>& variantId) {
    if (variantId && !variantId->trimmed().isEmpty()) return productId + QLatin1Char(':') + *variantId;
    return productId;
}

std::optional<std::int64_t> quantity(const Json& object, const char* key) {
    if (!object.is_object()) return std::nullopt;
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return std::nullopt;
    return JsonRead::asRoundedInteger(*it, JsonRead::Rounding::floor, true);
}

} // namespace tpos::StockKey
