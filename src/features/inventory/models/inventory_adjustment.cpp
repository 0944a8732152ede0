#include "features/inventory/models/inventory_adjustment.h"

#include "core/offline/offline_store.h"
#include "core/utils/json_read.h"

namespace tpos {

namespace {

[[noreturn]] void unreadable(const char* key) {
    throw OfflineStoreFormatError(std::string("Unreadable inventory adjustment: \"") + key + "\"");
}

const Json* present(const Json& object, const char* key) {
    return JsonRead::firstNonNull(object, {key});
}

QString text(const Json& object, const char* key, const QString& fallback = {}) {
    const Json* value = present(object, key);
    if (!value) return fallback;
    return JsonRead::asRawText(*value).value_or(fallback);
}

std::optional<double> number(const Json& object, const char* key) {
    const Json* value = present(object, key);
    if (!value) return std::nullopt;
    if (!value->is_number()) unreadable(key);
    return value->get<double>();
}

} // namespace

InventoryAdjustment InventoryAdjustment::fromJson(const Json& object) {
    if (!object.is_object()) throw OfflineStoreFormatError("An inventory adjustment must be an object");
    InventoryAdjustment adjustment;
    adjustment.id = text(object, "id");
    adjustment.productId = text(object, "product_id");
    const QString variant = text(object, "product_variant_id").trimmed();
    if (!variant.isEmpty()) adjustment.productVariantId = variant;
    adjustment.productName = text(object, "product_name");
    adjustment.type = text(object, "type", InventoryAdjustment::adjustment);
    adjustment.quantityAdjusted = number(object, "quantity_adjusted").value_or(0);
    adjustment.countedQuantity = number(object, "counted_quantity");
    if (const Json* cost = present(object, "unit_cost_fils")) {
        if (!cost->is_number_integer()) unreadable("unit_cost_fils");
        adjustment.unitCostFils = cost->get<Fils>();
    }
    if (present(object, "notes")) adjustment.notes = text(object, "notes");
    const Json* createdAt = present(object, "created_at");
    const std::optional<UtcTime> time = createdAt && createdAt->is_string()
                                            ? UtcTime::parse(toQString(createdAt->get<std::string>()))
                                            : std::nullopt;
    if (!time) unreadable("created_at");
    adjustment.createdAt = *time;
    return adjustment;
}

Json InventoryAdjustment::toJson() const {
    Json object = Json::object();
    object["id"] = id;
    object["product_id"] = productId;
    object["product_variant_id"] = productVariantId ? Json(*productVariantId) : Json(nullptr);
    object["product_name"] = productName;
    object["type"] = type;
    object["quantity_adjusted"] = quantityAdjusted;
    object["counted_quantity"] = countedQuantity ? Json(*countedQuantity) : Json(nullptr);
    object["unit_cost_fils"] = unitCostFils;
    object["notes"] = notes ? Json(*notes) : Json(nullptr);
    object["created_at"] = createdAt.toIsoString();
    return object;
}

} // namespace tpos
