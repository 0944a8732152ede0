#include "features/cart/models/cart.h"

#include "core/money/fils_arithmetic.h"
#include "core/utils/json_read.h"

#include <algorithm>
#include <set>

namespace tpos {

namespace {

const Json* at(const Json& object, const char* key) {
    return JsonRead::firstNonNull(object, {key});
}

// Cart integers: integers as they are, other numbers truncated, decimal-integer texts.
std::optional<std::int64_t> cartInteger(const Json* value) {
    if (!value) return std::nullopt;
    return JsonRead::asRoundedInteger(*value, JsonRead::Rounding::truncate, false);
}

std::optional<QString> cleaned(const Json* value) {
    if (!value) return std::nullopt;
    const QString text = JsonRead::asRawText(*value).value_or(QString()).trimmed();
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

const Json& strictMap(const Json& object, const char* key) {
    static const Json empty = Json::object();
    const Json* value = at(object, key);
    if (!value) return empty;
    if (!value->is_object()) {
        throw JsonTypeError(std::string("\"") + key + "\" holds " + value->type_name() + ", not a map");
    }
    return *value;
}

// Lines as last sent, rebuilt from bare quantities (carts stored before the lines were kept).
std::map<QString, CartItem> sentFromQuantities(const std::vector<CartItem>& items,
                                               const std::map<QString, std::int64_t>& quantities) {
    std::map<QString, CartItem> sent;
    for (const CartItem& line : items) {
        const QString key = line.lineKey();
        const auto it = quantities.find(key);
        if (it != quantities.end() && it->second >= 1) sent[key] = line.copyWith({.quantity = it->second});
    }
    return sent;
}

} // namespace

Cart Cart::fromJson(const Json& object) {
    Cart cart;
    cart.sessionId = cleaned(JsonRead::firstNonNull(object, {"session_id", "sessionId"}));
    cart.heldOrderId = cleaned(at(object, "held_order_id"));
    cart.queueNumber = cleaned(at(object, "queue_number"));
    cart.queueBusinessDate = cleaned(at(object, "queue_business_date"));
    cart.queueSequence = cartInteger(at(object, "queue_sequence"));
    if (const Json* quantities = at(object, "kitchen_dispatched_quantities");
        quantities && quantities->is_object()) {
        for (const auto& [key, value] : quantities->items())
            cart.kitchenDispatchedQuantities[toQString(key)] = cartInteger(&value).value_or(0);
    }
    for (const auto& [key, value] : strictMap(object, "kitchen_dispatched_items").items())
        cart.kitchenDispatchedItems[toQString(key)] = CartItem::fromJson(value);
    const Json* printed = at(object, "customer_copy_printed");
    cart.customerCopyPrinted = printed && printed->is_boolean() && printed->get<bool>();
    for (const Json& line : JsonRead::strictList(object, "items")) {
        if (line.is_object()) cart.items.push_back(CartItem::fromJson(line));
    }
    cart.discountFils = cartInteger(at(object, "discount_fils")).value_or(0);
    cart.taxFils = cartInteger(at(object, "tax_fils")).value_or(0);
    cart.deliveryFeeFils = cartInteger(at(object, "delivery_fee_fils")).value_or(0);
    return cart;
}

Json Cart::toJson() const {
    Json json = Json::object();
    json["session_id"] = sessionId;
    json["held_order_id"] = heldOrderId;
    json["queue_number"] = queueNumber;
    json["queue_business_date"] = queueBusinessDate;
    json["queue_sequence"] = queueSequence;
    Json quantities = Json::object();
    for (const auto& [key, quantity] : kitchenDispatchedQuantities)
        quantities[toStdString(key)] = quantity;
    json["kitchen_dispatched_quantities"] = std::move(quantities);
    Json sent = Json::object();
    for (const auto& [key, line] : kitchenDispatchedItems)
        sent[toStdString(key)] = line.toJson();
    json["kitchen_dispatched_items"] = std::move(sent);
    json["customer_copy_printed"] = customerCopyPrinted;
    Json lines = Json::array();
    for (const CartItem& line : items)
        lines.push_back(line.toJson());
    json["items"] = std::move(lines);
    json["discount_fils"] = discountFils;
    json["coupon_discount_fils"] = 0;
    json["tax_fils"] = taxFils;
    json["delivery_fee_fils"] = deliveryFeeFils;
    json["coupon_code"] = nullptr;
    return json;
}

Cart Cart::copyWith(const Change& change) const {
    Cart copy = *this;
    if (change.sessionId) copy.sessionId = change.sessionId;
    if (change.heldOrderId) copy.heldOrderId = change.heldOrderId;
    if (change.queueNumber) copy.queueNumber = change.queueNumber;
    if (change.queueBusinessDate) copy.queueBusinessDate = change.queueBusinessDate;
    if (change.queueSequence) copy.queueSequence = change.queueSequence;
    if (change.kitchenDispatchedQuantities)
        copy.kitchenDispatchedQuantities = *change.kitchenDispatchedQuantities;
    if (change.kitchenDispatchedItems) copy.kitchenDispatchedItems = *change.kitchenDispatchedItems;
    if (change.customerCopyPrinted) copy.customerCopyPrinted = *change.customerCopyPrinted;
    if (change.items) copy.items = *change.items;
    return copy;
}

Fils Cart::lineTotalFils(const CartItem& line) {
    return FilsArithmetic::multiply(line.effectiveUnitPriceFils(), line.quantity);
}

Fils Cart::subtotalFils() const {
    Fils sum = 0;
    for (const CartItem& line : items)
        sum = FilsArithmetic::add(sum, lineTotalFils(line));
    return sum;
}

Fils Cart::totalFils() const {
    using namespace FilsArithmetic;
    const Fils total = subtract(add(add(subtotalFils(), taxFils), deliveryFeeFils), discountFils);
    return std::max<Fils>(total, 0);
}

std::vector<CartItem> Cart::kitchenChanges() const {
    std::map<QString, const CartItem*> current;
    for (const CartItem& line : items)
        current[line.lineKey()] = &line; // a later line with the same key stands for it
    const std::map<QString, CartItem> sent = kitchenDispatchedItems.empty()
                                                 ? sentFromQuantities(items, kitchenDispatchedQuantities)
                                                 : kitchenDispatchedItems;
    std::set<QString> keys;
    for (const auto& entry : current)
        keys.insert(entry.first);
    for (const auto& entry : sent)
        keys.insert(entry.first);

    std::vector<CartItem> changes;
    for (const QString& key : keys) {
        const auto now = current.find(key);
        const auto before = sent.find(key);
        const std::int64_t nowQuantity = now == current.end() ? 0 : now->second->quantity;
        const std::int64_t sentQuantity = before == sent.end() ? 0 : before->second.quantity;
        if (nowQuantity == sentQuantity) continue;
        const CartItem& line = now == current.end() ? before->second : *now->second;
        changes.push_back(line.copyWith({.quantity = nowQuantity - sentQuantity}));
    }
    return changes;
}

Cart Cart::normalized(const UuidGenerator& newId) const {
    Cart cart = *this;
    const Fils subtotal = subtotalFils();
    cart.discountFils = subtotal < 0 ? 0 : std::clamp<Fils>(discountFils, 0, subtotal);
    if (!cart.items.empty() && !cart.sessionId) cart.sessionId = newId();
    if (cart.kitchenDispatchedItems.empty())
        cart.kitchenDispatchedItems = sentFromQuantities(cart.items, cart.kitchenDispatchedQuantities);
    cart.taxFils = std::max<Fils>(taxFils, 0);
    cart.deliveryFeeFils = std::max<Fils>(deliveryFeeFils, 0);
    (void)cart.totalFils(); // refuses a cart whose total leaves the 64-bit range
    return cart;
}

} // namespace tpos
