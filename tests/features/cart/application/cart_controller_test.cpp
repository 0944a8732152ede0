#include "features/cart/application/cart_controller.h"

#include "core/errors/app_exception.h"
#include "core/offline/box_offline_store.h"
#include "core/offline/memory_offline_store.h"
#include "core/offline/offline_database.h"
#include "core/storage/secure_store.h"
#include "core/utils/json_read.h"
#include "features/cart/data/cart_local_repository.h"
#include "features/inventory/data/local_stock_repository.h"
#include "support/app_failure.h"
#include "support/async_test.h"
#include "support/failing_offline_store.h"
#include "support/permission_cases.h"
#include "support/qt_print.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <limits>

using namespace tpos;
using namespace std::chrono_literals;
using tpos::testing::FailingOfflineStore;

namespace {

PosProduct product(const char* json) {
    return PosProduct::fromJson(Json::parse(json));
}

const PosProduct kTea = product(R"({"id": "tea", "name": "Tea", "name_ar": "شاي", "price_fils": 500})");
const PosProduct kCake = product(R"({"id": "cake", "name": "Cake", "price_fils": 1200})");
const Json kSugar =
    Json::parse(R"({"group_type": "addon", "group_id": "g", "id": "sugar", "price_fils": 50})");
const Json kMilk =
    Json::parse(R"({"group_type": "addon", "group_id": "g", "id": "milk", "price_fils": 100})");

UuidGenerator counter() {
    auto next = std::make_shared<int>(0);
    return [next] { return QStringLiteral("session-%1").arg(++*next); };
}

std::optional<QString> errorCode(const std::function<void()>& action) {
    const std::optional<AppException> failure = failureOf(action);
    return failure ? failure->code() : std::nullopt;
}

} // namespace

class CartControllerTest : public ::testing::Test {
protected:
    std::shared_ptr<MemoryOfflineStore> memory = std::make_shared<MemoryOfflineStore>();
    std::shared_ptr<FailingOfflineStore> store = std::make_shared<FailingOfflineStore>(memory);
    std::shared_ptr<LocalStockRepository> stock = std::make_shared<LocalStockRepository>(store);
    std::optional<QLocale> locale;
    std::optional<Employee> employee = tpos::testing::employeeWith("70", "manager", std::nullopt);
    std::unique_ptr<CartController> cart = make();

    std::unique_ptr<CartController> make() {
        CartController::Context context;
        context.locale = [this] { return locale; };
        context.activeEmployee = [this] { return employee; };
        return std::make_unique<CartController>(store, stock, context, std::make_shared<SystemClock>(),
                                                counter());
    }
    const Cart& now() const { return cart->state(); }
    std::optional<Json> stored() {
        return await(memory->get(CartLocalRepository::collection, CartLocalRepository::activeKey));
    }
    // Background saves finish in order; wait until the last one has landed.
    bool storedMatches(const Cart& cart) {
        return waitUntil([&] { return stored() && Cart::fromJson(*stored()) == cart; });
    }
    void setBalance(const QString& key, std::int64_t quantity) {
        await(memory->put(LocalStockRepository::balances, key,
                          Json{{"stock_key", key}, {"product_id", key}, {"quantity", quantity}}));
    }
};

TEST_F(CartControllerTest, SameLineGrowsOtherwiseNewLine) {
    EXPECT_TRUE(cart->addProduct(kTea, {kSugar, kMilk}));
    cart->addProduct(kTea, {kMilk, kSugar}); // picked in another order: the same line
    cart->addProduct(kTea, {kMilk, kSugar}, {.note = QStringLiteral("hot")});
    cart->addProduct(kTea, {kMilk, kSugar}, {.note = QStringLiteral("  hot "), .quantity = 3});
    ASSERT_EQ(now().items.size(), 2u);
    EXPECT_EQ(now().items[0].quantity, 2);
    EXPECT_EQ(now().items[1].quantity, 4) << "notes equal up to surrounding blanks are one line";
    EXPECT_EQ(now().subtotalFils(), 6 * 650);

    locale = QLocale(QLocale::Arabic);
    cart->addProduct(kCake);
    EXPECT_EQ(now().items.back().name, "Cake") << "blank Arabic name falls back";
    cart->addProduct(kTea, {}, {.quantity = 1});
    EXPECT_EQ(now().items.back().name, "شاي") << "lines are named in the UI language";
}

TEST_F(CartControllerTest, SessionLivesUntilClear) {
    cart->addProduct(kTea);
    const std::optional<QString> session = now().sessionId;
    ASSERT_TRUE(session);
    cart->removeProduct(now().items[0].lineKey());
    EXPECT_TRUE(now().isEmpty());
    EXPECT_EQ(now().sessionId, session) << "removing every line keeps the session";
    cart->addProduct(kCake);
    EXPECT_EQ(now().sessionId, session);
    await(cart->clear());
    EXPECT_EQ(now(), Cart{});
    EXPECT_FALSE(stored()) << "clear deletes the stored cart";
    cart->addProduct(kCake);
    EXPECT_NE(now().sessionId, session) << "the next sale is a new session";
}

TEST_F(CartControllerTest, AmountRules) {
    cart->addProduct(kTea); // 500
    cart->applyDiscount(900);
    EXPECT_EQ(now().discountFils, 500) << "at most the subtotal";
    EXPECT_EQ(now().totalFils(), 0);
    cart->applyDeliveryFee(250);
    EXPECT_EQ(now().totalFils(), 250) << "the fee is not discounted";
    cart->applyDeliveryFee(-5);
    EXPECT_EQ(now().deliveryFeeFils, 0);
    cart->applyDiscount(-1);
    EXPECT_EQ(now().discountFils, 0);

    cart->addProduct(kCake);
    cart->applyDiscount(1500);
    cart->removeProduct("cake"); // a product id finds its first line
    EXPECT_EQ(now().discountFils, 500) << "removing lines lowers the discount to the new subtotal";
}

// The discount button is the selling screens' only way in, but the cart itself gives a discount
// only to an employee who may: whoever calls it, the refusal changes nothing, not even the stored cart.
TEST_F(CartControllerTest, OnlyAnEmployeeWithTheDiscountPermissionGivesADiscount) {
    for (const tpos::testing::PermissionCase& c :
         tpos::testing::permissionCases(EmployeeFlag::giveDiscounts)) {
        SCOPED_TRACE(c.who);
        await(cart->clear());
        cart->addProduct(kCake);
        ASSERT_TRUE(storedMatches(now()));
        employee = c.employee;
        const std::optional<AppException> refusal = failureOf([&] { cart->applyDiscount(200); });
        if (c.allowed) {
            EXPECT_FALSE(refusal);
            EXPECT_EQ(now().discountFils, 200);
            continue;
        }
        ASSERT_TRUE(refusal);
        EXPECT_EQ(refusal->code(), CartController::discountPermissionRequired);
        EXPECT_EQ(refusal->type(), AppExceptionType::forbidden);
        EXPECT_EQ(refusal->message(), QStringLiteral("منح الخصم يحتاج صلاحية الخصومات."));
        EXPECT_EQ(now().discountFils, 0);
        EXPECT_EQ(Cart::fromJson(*stored()).discountFils, 0);
    }
}

TEST_F(CartControllerTest, OverflowIsRefusedAndChangesNothing) {
    const Fils max = std::numeric_limits<Fils>::max();
    cart->addProduct(kCake);
    const Cart before = now();
    EXPECT_EQ(errorCode([&] { cart->updateQuantity("cake", max / 1000); }), "amount_out_of_range");
    EXPECT_EQ(errorCode([&] { cart->applyDeliveryFee(max); }), "amount_out_of_range");
    EXPECT_EQ(errorCode([&] { cart->addProduct(kCake, {}, {.quantity = max}); }), "amount_out_of_range")
        << "growing an existing line";
    EXPECT_EQ(errorCode([&] { cart->addProduct(kTea, {}, {.quantity = 0}); }), "cart_invalid_quantity");
    EXPECT_EQ(now(), before);
    EXPECT_TRUE(storedMatches(before)) << "nothing impossible was written";
}

TEST_F(CartControllerTest, QuantityAgainstTheLineStockFigure) {
    const PosProduct tracked =
        product(R"({"id": "9", "price_fils": 100, "track_inventory": true, "stock_quantity": 5})");
    cart->addProduct(tracked, {kSugar});
    cart->addProduct(tracked, {}, {.quantity = 2}); // another line, same stock key
    const QString key = now().items[0].lineKey();
    EXPECT_TRUE(cart->canSetQuantity(key, 3));
    EXPECT_FALSE(cart->canSetQuantity(key, 4)) << "the other line holds 2 of the 5";
    EXPECT_FALSE(cart->updateQuantity(key, 4));
    EXPECT_EQ(now().items[0].quantity, 1) << "a refusal changes nothing";
    EXPECT_TRUE(cart->updateQuantity("9", 3)) << "a product id acts on the first line";
    EXPECT_EQ(now().items[0].quantity, 3);
    EXPECT_TRUE(cart->updateQuantity("unknown", 3));
    EXPECT_FALSE(cart->canSetQuantity(key, std::numeric_limits<std::int64_t>::max())) << "no wrap-around";
    EXPECT_TRUE(cart->updateQuantity(key, 0));
    EXPECT_EQ(now().items.size(), 1u) << "quantity 0 removes the line";
}

TEST_F(CartControllerTest, LocalLedgerLimitsRetailAdditions) {
    const PosProduct tracked =
        product(R"({"id": "9", "price_fils": 100, "track_inventory": true, "stock_quantity": 50})");
    setBalance("9", 2);
    EXPECT_TRUE(await(cart->addProductWithLocalStock(tracked, {})));
    EXPECT_TRUE(await(cart->addProductWithLocalStock(tracked, {kSugar}))) << "other modifiers, same stock";
    const Cart before = now();
    EXPECT_FALSE(await(cart->addProductWithLocalStock(tracked, {})));
    EXPECT_EQ(now(), before);

    const QString key = now().items[0].lineKey();
    EXPECT_FALSE(await(cart->updateQuantityWithLocalStock(key, 2))) << "1 on the other line";
    setBalance("9", 3);
    EXPECT_TRUE(await(cart->updateQuantityWithLocalStock(key, 2)));
    EXPECT_EQ(now().items[0].quantity, 2);
    EXPECT_TRUE(await(cart->addProductWithLocalStock(kCake, {}))) << "untracked: no ledger read";
}

TEST_F(CartControllerTest, LedgerCheckAppliesToTheCartAsItIsAfterTheRead) {
    const PosProduct tracked = product(R"({"id": "9", "price_fils": 100, "track_inventory": true})");
    setBalance("9", 10);
    cart->addProduct(tracked);
    const QString key = now().items[0].lineKey();
    store->delay = 20ms;
    auto changing = cart->updateQuantityWithLocalStock(key, 4);
    cart->addProduct(kCake); // made while the stock is read
    EXPECT_TRUE(await(std::move(changing)));
    ASSERT_EQ(now().items.size(), 2u) << "the concurrent addition survives";
    EXPECT_EQ(now().items[0].quantity, 4);

    auto removed = cart->updateQuantityWithLocalStock(key, 5);
    cart->removeProduct(key);
    EXPECT_TRUE(await(std::move(removed)));
    EXPECT_EQ(now().items.size(), 1u) << "a line removed meanwhile stays removed";
}

// Two quick taps and two quick "+": each sees the change the one before it made.
TEST_F(CartControllerTest, QuickTapsAreCheckedOneAfterTheOther) {
    const PosProduct lastOne = product(R"({"id": "9", "price_fils": 100, "track_inventory": true})");
    setBalance("9", 1);
    store->delay = 20ms;
    auto first = cart->addProductWithLocalStock(lastOne, {});
    auto second = cart->addProductWithLocalStock(lastOne, {});
    EXPECT_TRUE(await(std::move(first)));
    EXPECT_FALSE(await(std::move(second))) << "the last unit is in the cart already";
    ASSERT_EQ(now().items.size(), 1u);
    EXPECT_EQ(now().items[0].quantity, 1);

    setBalance("9", 5);
    const QString key = now().items[0].lineKey();
    auto plus = cart->changeQuantityWithLocalStock(key, 1);
    auto plusAgain = cart->changeQuantityWithLocalStock(key, 1);
    EXPECT_TRUE(await(std::move(plus)));
    EXPECT_TRUE(await(std::move(plusAgain)));
    EXPECT_EQ(now().items[0].quantity, 3) << "two taps, two units";
    auto minus = cart->changeQuantityWithLocalStock(key, -1);
    auto beyond = cart->changeQuantityWithLocalStock(key, 5);
    EXPECT_TRUE(await(std::move(minus)));
    EXPECT_FALSE(await(std::move(beyond))) << "2 + 5 is more than the 5 in stock";
    EXPECT_EQ(now().items[0].quantity, 2);
    EXPECT_TRUE(await(cart->changeQuantityWithLocalStock(key, -2)));
    EXPECT_TRUE(now().items.empty()) << "down to nothing removes the line";
}

TEST_F(CartControllerTest, NotesQueueAndKitchen) {
    cart->addProduct(kTea);
    cart->addNote("tea", QStringLiteral("no ice"));
    cart->addNote("tea", std::nullopt);
    EXPECT_EQ(now().items[0].note, "no ice") << "none keeps the note";
    cart->addNote("missing", QStringLiteral("x"));
    cart->assignQueue("A-7", "2026-12-14", 7);
    EXPECT_EQ(now().queueNumber, "A-7");
    EXPECT_EQ(now().queueSequence, 7);

    cart->markKitchenDispatched(true);
    EXPECT_TRUE(now().kitchenChanges().empty());
    cart->markKitchenDispatched(false);
    EXPECT_TRUE(now().customerCopyPrinted) << "once printed, stays printed";
    cart->addNote(now().items[0].lineKey(), QStringLiteral("extra hot"));
    EXPECT_EQ(now().kitchenChanges().size(), 2u) << "a note edit is a removal and an addition";
}

TEST_F(CartControllerTest, BackgroundSavesLandInOrderAndNeverAfterAClear) {
    store->writeDelays = {40ms, 30ms, 20ms, 10ms, 0ms, 0ms}; // each write quicker than the one before
    for (int i = 0; i < 5; ++i)
        cart->addProduct(kTea);
    auto clearing = cart->clear(); // queued behind five slow saves
    await(std::move(clearing));
    // Nothing is still on its way to the store, so nothing can land after the clear.
    ASSERT_TRUE(waitUntil([&] { return store->writesInFlight() == 0; }));
    EXPECT_FALSE(await(memory->get(CartLocalRepository::collection, CartLocalRepository::activeKey)))
        << "no earlier save brings the cart back";

    store->writeDelays = {30ms, 20ms, 10ms};
    cart->addProduct(kTea);
    cart->updateQuantity("tea", 3);
    cart->applyDiscount(100);
    EXPECT_TRUE(storedMatches(now()));
    // All three saves have started (their delays are taken) and none is still under way.
    ASSERT_TRUE(waitUntil([&] { return store->writeDelays.empty() && store->writesInFlight() == 0; }));
    EXPECT_TRUE(storedMatches(now())) << "the latest change is the one that stays";
}

TEST_F(CartControllerTest, RestoreGivesAStoredCartASessionAndWritesItBack) {
    Json legacy = Json::parse(R"({"items": [{"product_id": "tea", "unit_price_fils": 500, "quantity": 2}],
                                  "discount_fils": 5000, "coupon_discount_fils": 100, "coupon_code": "X"})");
    await(memory->put(CartLocalRepository::collection, CartLocalRepository::activeKey, legacy));
    await(cart->restore());
    EXPECT_EQ(now().sessionId, "session-1");
    EXPECT_EQ(now().discountFils, 1000);
    const Json written = *await(memory->get(CartLocalRepository::collection, CartLocalRepository::activeKey));
    EXPECT_EQ(written.at("session_id"), "session-1") << "written back before restore completes";
    EXPECT_EQ(written.at("coupon_discount_fils"), 0);
    EXPECT_TRUE(written.at("coupon_code").is_null());

    await(memory->put(CartLocalRepository::collection, CartLocalRepository::activeKey,
                      Json::parse(R"({"items": "broken"})")));
    EXPECT_THROW(await(cart->restore()), JsonTypeError);
    EXPECT_EQ(now().sessionId, "session-1") << "a failed restore leaves the state";
}

TEST(CartBoxTest, CurrentCartSurvivesARestart) {
    QTemporaryDir dir;
    MemorySecureStore secure;
    const auto open = [&] {
        return std::make_shared<BoxOfflineStore>(await(OfflineDatabase::open(secure, dir.path())));
    };
    Cart before;
    {
        auto store = open();
        CartController cart{store, std::make_shared<LocalStockRepository>(store), {}};
        cart.addProduct(kTea, {kSugar}, {.note = QStringLiteral("no ice"), .quantity = 2});
        cart.applyDeliveryFee(300);
        cart.assignQueue("12", "2026-12-14", 12);
        cart.markKitchenDispatched(false);
        before = cart.state();
        await(store->flush());
        // Saves run on the chain; one more awaited write waits for all of them.
        ASSERT_TRUE(waitUntil([&] {
            auto stored = await(store->get(CartLocalRepository::collection, CartLocalRepository::activeKey));
            return stored && Cart::fromJson(*stored) == before;
        }));
    }
    auto store = open();
    CartController restarted{store, std::make_shared<LocalStockRepository>(store), {}};
    await(restarted.restore());
    EXPECT_EQ(restarted.state(), before);
    EXPECT_EQ(restarted.state().sessionId, before.sessionId) << "payment stays keyed by the same session";
}
