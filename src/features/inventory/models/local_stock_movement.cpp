#include "features/inventory/models/local_stock_movement.h"

#include "core/utils/json_read.h"
#include "features/inventory/models/stock_key.h"

namespace tpos {

LocalStockMovement LocalStockMovement::fromJson(const Json& object, UtcTime now) {
    LocalStockMovement movement;
    const auto raw = [&](const char* key) -> std::optional<QString> {
        const auto it = object.find(key);
        if (it == object.end() || it->is_null()) return std::nullopt;
        return JsonRead::asRawText(*it);
    };
    movement.id = raw("id").value_or(QString());
    movement.productId = raw("product_id").value_or(QString());
    const std::optional<QString> variant = raw("product_variant_id");
    if (variant && !variant->trimmed().isEmpty() && variant->trimmed() != QLatin1String("0")) {
        movement.productVariantId = variant;
    }
    movement.quantityDelta = StockKey::quantity(object, "quantity_delta").value_or(0);
    movement.reason = raw("reason").value_or(QStringLiteral("adjustment"));
    movement.invoiceUuid = raw("invoice_uuid").value_or(QString());
    movement.createdAt = JsonRead::time(object, {"created_at"}).value_or(now);
    const std::optional<std::int64_t> before = StockKey::quantity(object, "before_quantity");
    const std::optional<std::int64_t> after = StockKey::quantity(object, "after_quantity");
    movement.beforeQuantity = before ? *before : after ? *after - movement.quantityDelta : 0;
    movement.afterQuantity = after ? *after : movement.beforeQuantity + movement.quantityDelta;
    const auto applied = object.find("applied");
    movement.applied = applied == object.end() || (applied->is_boolean() && applied->get<bool>());
    const auto synced = object.find("synced");
    movement.synced = synced != object.end() && synced->is_boolean() && synced->get<bool>();
    return movement;
}

Json LocalStockMovement::toJson() const {
    Json json = Json::object();
    json["id"] = id;
    json["product_id"] = productId;
    json["product_variant_id"] = productVariantId;
    json["quantity_delta"] = quantityDelta;
    json["reason"] = reason;
    json["invoice_uuid"] = invoiceUuid;
    json["created_at"] = createdAt.toIsoString();
    json["before_quantity"] = beforeQuantity;
    json["after_quantity"] = afterQuantity;
    json["applied"] = applied;
    json["synced"] = synced;
    return json;
}

QString LocalStockMovement::stockKey() const {
    return StockKey::of(productId, productVariantId);
}

} // namespace tpos
