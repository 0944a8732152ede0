#include "features/cart/models/cart.h"

#include "core/errors/app_exception.h"
#include "core/money/fils_arithmetic.h"
#include "core/utils/json_read.h"
#include "support/app_failure.h"
#include "support/qt_print.h"

#include <gtest/gtest.h>

#include <limits>

using namespace tpos;

namespace {

constexpr Fils kMax = std::numeric_limits<Fils>::max();

CartItem cartLine(QString productId, Fils unitPrice, std::int64_t quantity,
                  std::vector<Json> modifiers = {}) {
    CartItem item;
    item.productId = std::move(productId);
    item.unitPriceFils = unitPrice;
    item.quantity = quantity;
    item.modifiers = std::move(modifiers);
    return item;
}

Cart cartOf(std::vector<CartItem> items, Fils discount = 0, Fils tax = 0, Fils fee = 0) {
    Cart cart;
    cart.items = std::move(items);
    cart.discountFils = discount;
    cart.taxFils = tax;
    cart.deliveryFeeFils = fee;
    return cart;
}

QString fixedId() {
    return QStringLiteral("00000000-0000-4000-8000-000000000001");
}

std::optional<QString> overflowCode(const std::function<void()>& action) {
    const std::optional<AppException> failure = failureOf(action);
    return failure ? failure->code() : std::nullopt;
}

} // namespace

TEST(CartAmounts, NormalisedTotals) {
    const Json modifiers = Json::parse(R"([{"price_fils": 250}, {"price_fils": "100"}])");
    struct Case {
        const char* why;
        Cart cart;
        Fils subtotal;
        Fils discount; // after normalisation
        Fils total;
    };
    const Case cases[] = {
        {"modifiers are per unit", cartOf({cartLine("1", 500, 2, {modifiers[0], modifiers[1]})}), 1700, 0,
         1700},
        {"discount equal to the subtotal", cartOf({cartLine("1", 500, 1)}, 500), 500, 500, 0},
        {"the delivery fee is not discounted", cartOf({cartLine("1", 500, 1)}, 500, 0, 250), 500, 500, 250},
        {"discount above the subtotal is cut to it", cartOf({cartLine("1", 300, 1)}, 900), 300, 300, 0},
        {"negative discount reads 0", cartOf({cartLine("1", 300, 1)}, -50), 300, 0, 300},
        {"negative subtotal: no discount, total 0", cartOf({cartLine("1", -300, 1)}, 100), -300, 0, 0},
        {"tax adds to the total", cartOf({cartLine("1", 1000, 1)}, 100, 50), 1000, 100, 950},
        {"negative tax and fee read 0", cartOf({cartLine("1", 1000, 1)}, 0, -10, -20), 1000, 0, 1000},
    };
    for (const Case& c : cases) {
        const Cart cart = c.cart.normalized(fixedId);
        EXPECT_EQ(cart.subtotalFils(), c.subtotal) << c.why;
        EXPECT_EQ(cart.discountFils, c.discount) << c.why;
        EXPECT_EQ(cart.totalFils(), c.total) << c.why;
    }
}

TEST(CartAmounts, AmountsBeyond64BitsFailInsteadOfWrapping) {
    const Json hugeModifier = Json{{"price_fils", kMax}};
    struct Case {
        const char* why;
        Cart cart;
    };
    const Case cases[] = {
        {"price x quantity", cartOf({cartLine("1", kMax / 2 + 1, 2)})},
        {"sum of lines", cartOf({cartLine("1", kMax, 1), cartLine("2", 1, 1)})},
        {"unit price + modifier", cartOf({cartLine("1", 1, 1, {hugeModifier})})},
        {"modifiers summed", cartOf({cartLine("1", 0, 1, {hugeModifier, hugeModifier})})},
        {"subtotal + delivery fee", cartOf({cartLine("1", kMax - 5, 1)}, 0, 0, 10)},
        {"subtotal + tax", cartOf({cartLine("1", kMax - 5, 1)}, 0, 10)},
        {"negative line beyond range", cartOf({cartLine("1", std::numeric_limits<Fils>::min(), 2)})},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(overflowCode([&] { (void)c.cart.normalized(fixedId); }), FilsArithmetic::outOfRangeCode)
            << c.why;
    }
    EXPECT_EQ(cartOf({cartLine("1", kMax, 1)}).normalized(fixedId).totalFils(), kMax)
        << "the largest amount still fits";
}

TEST(CartNormalisation, SessionAndKitchenLines) {
    const Cart withLines = cartOf({cartLine("1", 100, 1)}).normalized(fixedId);
    EXPECT_EQ(withLines.sessionId, fixedId()) << "a cart with lines gets a session";
    EXPECT_FALSE(Cart{}.normalized(fixedId).sessionId) << "an empty cart gets none";
    Cart kept = cartOf({});
    kept.sessionId = QStringLiteral("s-1");
    EXPECT_EQ(kept.normalized(fixedId).sessionId, "s-1") << "an empty cart keeps the one it had";

    Cart legacy = cartOf({cartLine("A", 100, 3), cartLine("B", 100, 1)});
    legacy.kitchenDispatchedQuantities = {{cartLine("A", 100, 1).lineKey(), 2}, {QStringLiteral("gone"), 4}};
    const Cart normal = legacy.normalized(fixedId);
    ASSERT_EQ(normal.kitchenDispatchedItems.size(), 1u) << "rebuilt only for lines still in the cart";
    EXPECT_EQ(normal.kitchenDispatchedItems.begin()->second.quantity, 2);
    EXPECT_EQ(normal.kitchenDispatchedQuantities, legacy.kitchenDispatchedQuantities) << "quantities kept";
}

TEST(CartKitchen, ChangesAgainstWhatWasSent) {
    Cart cart = cartOf({cartLine("A", 100, 2), cartLine("B", 100, 1)});
    for (const CartItem& item : cart.items) {
        cart.kitchenDispatchedQuantities[item.lineKey()] = item.quantity;
        cart.kitchenDispatchedItems[item.lineKey()] = item;
    }
    EXPECT_TRUE(cart.kitchenChanges().empty());
    EXPECT_TRUE(cart.hasKitchenDispatch());

    cart.items = {cartLine("A", 100, 3), cartLine("C", 100, 1)}; // A up by one, B removed, C new
    const std::vector<CartItem> changes = cart.kitchenChanges();
    ASSERT_EQ(changes.size(), 3u);
    EXPECT_EQ(changes[0].productId, "A");
    EXPECT_EQ(changes[0].quantity, 1);
    EXPECT_EQ(changes[1].productId, "B");
    EXPECT_EQ(changes[1].quantity, -1) << "a removal is the sent line with a negative quantity";
    EXPECT_EQ(changes[2].productId, "C");
    EXPECT_EQ(changes[2].quantity, 1);

    Cart quantitiesOnly = cartOf({cartLine("A", 100, 3)});
    quantitiesOnly.kitchenDispatchedQuantities = {{cartLine("A", 100, 1).lineKey(), 2},
                                                  {QStringLiteral("B||[]|"), 1}};
    const std::vector<CartItem> fromQuantities = quantitiesOnly.kitchenChanges();
    ASSERT_EQ(fromQuantities.size(), 1u) << "no removal can be told for a line no longer in the cart";
    EXPECT_EQ(fromQuantities[0].quantity, 1);
}

TEST(CartJson, ReadsLenientlyAndWritesTheFullForm) {
    const Cart cart = Cart::fromJson(Json::parse(R"({
        "sessionId": " s-9 ", "held_order_id": "  ", "queue_number": 12, "queue_sequence": "7",
        "kitchen_dispatched_quantities": {"k": "x", "j": 2.9},
        "customer_copy_printed": "true",
        "items": [{"product_id": "1", "unit_price_fils": 100}, "junk", 5],
        "discount_fils": "50.5", "tax_fils": 3.7, "delivery_fee_fils": null,
        "coupon_discount_fils": 900, "coupon_code": "SAVE"})"));
    EXPECT_EQ(cart.sessionId, "s-9") << "camelCase fallback, trimmed";
    EXPECT_FALSE(cart.heldOrderId) << "blank reads none";
    EXPECT_EQ(cart.queueNumber, "12");
    EXPECT_EQ(cart.queueSequence, 7);
    EXPECT_EQ(cart.kitchenDispatchedQuantities.at("k"), 0) << "unreadable quantity reads 0";
    EXPECT_EQ(cart.kitchenDispatchedQuantities.at("j"), 2) << "reals truncate";
    EXPECT_FALSE(cart.customerCopyPrinted) << "only the boolean true";
    EXPECT_EQ(cart.items.size(), 1u) << "non-map lines dropped";
    EXPECT_EQ(cart.discountFils, 0) << "a decimal text is not a cart integer";
    EXPECT_EQ(cart.taxFils, 3);
    EXPECT_EQ(cart.deliveryFeeFils, 0);

    const Json written = cart.toJson();
    EXPECT_EQ(written.at("coupon_discount_fils"), 0) << "the cart carries no coupon";
    EXPECT_TRUE(written.at("coupon_code").is_null());
    EXPECT_EQ(Cart::fromJson(written), cart) << "round trip";
    EXPECT_EQ(Cart::fromJson(Json::parse(R"({"session_id": null, "sessionId": "b"})")).sessionId, "b");
    EXPECT_EQ(Cart::fromJson(Json::parse(R"({"session_id": "a", "sessionId": "b"})")).sessionId, "a");
}

TEST(CartJson, UnreadableShapesFailTheRead) {
    EXPECT_THROW(Cart::fromJson(Json::parse(R"({"items": {"a": 1}})")), JsonTypeError);
    EXPECT_THROW(Cart::fromJson(Json::parse(R"({"kitchen_dispatched_items": [1]})")), JsonTypeError);
    EXPECT_NO_THROW(Cart::fromJson(Json::parse(R"({"kitchen_dispatched_quantities": [1]})")));
}
