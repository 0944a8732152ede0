#pragma once

#include "core/money/fils_money.h"
#include "core/utils/json.h"
#include "core/utils/uuid.h"
#include "features/cart/models/cart_item.h"

#include <QString>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace tpos {

// The sale being built on this register: its lines, manual discount, tax and delivery fee, the
// cart session identifier, the queue number once assigned, and for a restaurant order what was
// already sent to the kitchen. A value: every change makes a new cart.
//
// The session identifier is given with the first line and kept until the cart is cleared (also
// through holding, resuming and restarts): the sale commit and the payment bridge are keyed by it,
// so one order is never paid twice.
struct Cart {
    std::optional<QString> sessionId;
    std::optional<QString> heldOrderId; // the held order this cart was parked as or resumed from
    std::optional<QString> queueNumber;
    std::optional<QString> queueBusinessDate; // "yyyy-MM-dd"
    std::optional<std::int64_t> queueSequence;
    // Line key -> quantity / line as last sent to the kitchen. Keys sort by UTF-16 code unit.
    std::map<QString, std::int64_t> kitchenDispatchedQuantities;
    std::map<QString, CartItem> kitchenDispatchedItems;
    bool customerCopyPrinted = false;
    std::vector<CartItem> items; // in the order first added
    Fils discountFils = 0;
    Fils taxFils = 0; // nothing sets it; kept as stored
    Fils deliveryFeeFils = 0;

    // Scalars read leniently; an "items" value that is not a list or a "kitchen_dispatched_items"
    // value that is not a map throws JsonTypeError. Coupon fields are not read.
    static Cart fromJson(const Json& object);
    // Always writes a coupon discount of 0 and no coupon code: the cart carries no coupon.
    Json toJson() const;

    // Inputs given as none keep the old value; discount, tax and delivery fee are always kept.
    struct Change {
        std::optional<QString> sessionId;
        std::optional<QString> heldOrderId;
        std::optional<QString> queueNumber;
        std::optional<QString> queueBusinessDate;
        std::optional<std::int64_t> queueSequence;
        std::optional<std::map<QString, std::int64_t>> kitchenDispatchedQuantities;
        std::optional<std::map<QString, CartItem>> kitchenDispatchedItems;
        std::optional<bool> customerCopyPrinted;
        std::optional<std::vector<CartItem>> items;
    };
    Cart copyWith(const Change& change) const;

    // Amounts throw AppException "amount_out_of_range" where 64 bits would overflow.
    static Fils lineTotalFils(const CartItem& line); // effective unit price x quantity
    Fils subtotalFils() const;
    Fils totalFils() const; // subtotal + tax + delivery fee - discount, at least 0
    Fils couponDiscountFils() const { return 0; }

    bool isEmpty() const { return items.empty(); }
    bool hasKitchenDispatch() const {
        return !kitchenDispatchedQuantities.empty() || !kitchenDispatchedItems.empty();
    }
    // Lines the kitchen has not been told about yet, in line-key order: positive quantities are
    // additions, negative ones removals.
    std::vector<CartItem> kitchenChanges() const;

    // Discount within [0, subtotal], a session for a cart with lines, kitchen lines rebuilt from
    // the quantities when only those were stored, tax and fee at least 0. Throws when the amounts
    // leave the 64-bit range, so an impossible cart is never stored.
    Cart normalized(const UuidGenerator& newId) const;

    friend bool operator==(const Cart&, const Cart&) = default;
};

} // namespace tpos
