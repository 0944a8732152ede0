#include "features/cart/models/held_cart.h"

#include "core/utils/json_read.h"

namespace tpos {

HeldCart HeldCart::fromJson(const Json& object, UtcTime now) {
    HeldCart held;
    const auto value = [&object](const char* key) -> const Json* {
        const auto it = object.find(key);
        return it == object.end() || it->is_null() ? nullptr : &*it;
    };
    if (const Json* id = value("id")) held.id = JsonRead::asRawText(*id).value_or(QString());
    const Json* cart = value("cart");
    if (!cart || !cart->is_object()) throw JsonTypeError("\"cart\" of a held cart is not a map");
    held.cart = Cart::fromJson(*cart);
    const Json* created = value("created_at");
    held.createdAt = (created ? JsonRead::asTime(*created) : std::nullopt).value_or(now);
    if (const Json* label = value("label")) held.label = JsonRead::asRawText(*label);
    if (const Json* context = value("restaurant_context"); context && context->is_object())
        held.restaurantContext = *context;
    return held;
}

Json HeldCart::toJson() const {
    Json json = Json::object();
    json["id"] = id;
    json["cart"] = cart.toJson();
    json["created_at"] = createdAt.toIsoString();
    json["label"] = label;
    json["restaurant_context"] = restaurantContext;
    return json;
}

} // namespace tpos
