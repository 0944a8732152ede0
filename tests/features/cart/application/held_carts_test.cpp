#include "features/cart/application/cart_controller.h"
#include "features/cart/application/held_carts_notifier.h"

#include "core/errors/app_exception.h"
#include "core/offline/box_offline_store.h"
#include "core/offline/memory_offline_store.h"
#include "core/offline/offline_database.h"
#include "core/storage/secure_store.h"
#include "core/utils/json_read.h"
#include "features/cart/data/cart_local_repository.h"
#include "features/cart/data/held_cart_local_repository.h"
#include "features/inventory/data/local_stock_repository.h"
#include "support/async_test.h"
#include "support/failing_offline_store.h"
#include "support/permission_cases.h"
#include "support/qt_print.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tpos;
using tpos::testing::FailingOfflineStore;

namespace {

const UtcTime kHeldNow = UtcTime::fromMillis(1'765'700'000'000);

PosProduct heldProduct(const char* json) {
    return PosProduct::fromJson(Json::parse(json));
}

const PosProduct kHeldTea = heldProduct(R"({"id": "tea", "name": "Tea", "price_fils": 500})");
const PosProduct kHeldCake = heldProduct(R"({"id": "cake", "name": "Cake", "price_fils": 1200})");

UuidGenerator heldCounter(const char* prefix) {
    auto next = std::make_shared<int>(0);
    return [next, prefix] { return QStringLiteral("%1-%2").arg(QLatin1String(prefix)).arg(++*next); };
}

Json context(const char* table) {
    Json json = Json::object();
    json["service_type"] = "dineIn";
    json["table_number"] = table;
    return json;
}

std::unique_ptr<CartController> controllerOver(std::shared_ptr<OfflineStore> store,
                                               std::shared_ptr<const Clock> clock, const char* idPrefix) {
    CartController::Context context;
    context.activeEmployee = [] { return tpos::testing::employeeWith("70", "manager", std::nullopt); };
    return std::make_unique<CartController>(store, std::make_shared<LocalStockRepository>(store), context,
                                            std::move(clock), heldCounter(idPrefix));
}

} // namespace

class HeldCartsTest : public ::testing::Test {
protected:
    std::shared_ptr<MemoryOfflineStore> memory = std::make_shared<MemoryOfflineStore>();
    std::shared_ptr<FailingOfflineStore> store = std::make_shared<FailingOfflineStore>(memory);
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(kHeldNow);
    std::unique_ptr<CartController> cart = controllerOver(store, clock, "id");

    const Cart& now() const { return cart->state(); }
    std::vector<HeldCart> held() { return await(cart->heldCarts()); }
    std::optional<Json> record(const QString& collection, const QString& key) {
        return await(memory->get(collection, key));
    }
};

TEST_F(HeldCartsTest, NothingToHoldUnlessLinesOrKitchenRemovals) {
    EXPECT_FALSE(await(cart->holdCurrent()));
    cart->addProduct(kHeldTea);
    cart->removeProduct("tea");
    EXPECT_FALSE(await(cart->holdCurrent())) << "an emptied cart with nothing sent to the kitchen";
    EXPECT_TRUE(held().empty());

    cart->addProduct(kHeldTea);
    cart->markKitchenDispatched(false);
    cart->removeProduct("tea"); // the kitchen still has to hear of the removal
    const std::optional<HeldCart> parked = await(cart->holdCurrent());
    ASSERT_TRUE(parked);
    EXPECT_TRUE(parked->cart.isEmpty());
    EXPECT_EQ(parked->cart.kitchenChanges().size(), 1u);
}

TEST_F(HeldCartsTest, AnOrderKeepsItsIdSessionAndFiguresThroughHoldAndResume) {
    cart->addProduct(kHeldTea, {}, {.quantity = 2});
    cart->applyDiscount(100);
    cart->applyDeliveryFee(250);
    cart->assignQueue("7", "2026-12-14", 7);
    cart->markKitchenDispatched(true);
    const Cart order = now();

    const std::optional<HeldCart> first =
        await(cart->holdCurrent({.label = QStringLiteral("T12"), .restaurantContext = context("12")}));
    ASSERT_TRUE(first);
    EXPECT_EQ(now(), Cart{}) << "holding clears the current cart";
    EXPECT_FALSE(record(CartLocalRepository::collection, CartLocalRepository::activeKey));
    EXPECT_EQ(first->cart.heldOrderId, first->id);

    clock->advanceSeconds(60);
    const std::optional<HeldCart> resumed = await(cart->resumeHeld(first->id));
    ASSERT_TRUE(resumed);
    EXPECT_EQ(resumed->restaurantContext.at("table_number"), "12") << "for the restaurant screen to restore";
    EXPECT_EQ(now(), order.copyWith({.heldOrderId = first->id}))
        << "session, queue, discount, fee and kitchen record unchanged";
    EXPECT_TRUE(held().empty()) << "resuming takes it out of the list";

    await(cart->holdCurrent({.label = QStringLiteral("T12 again")}));
    const std::vector<HeldCart> list = held();
    ASSERT_EQ(list.size(), 1u) << "held again under the same id";
    EXPECT_EQ(list[0].id, first->id);
    EXPECT_EQ(list[0].createdAt, kHeldNow.addSeconds(60)) << "re-held orders move to the top";
    EXPECT_EQ(list[0].cart.sessionId, order.sessionId);
    EXPECT_EQ(list[0].restaurantContext, Json::object()) << "no context given: empty";
}

TEST_F(HeldCartsTest, ListingResumingAndSwitching) {
    cart->addProduct(kHeldTea);
    const HeldCart older = *await(cart->holdCurrent({.label = QStringLiteral("A")}));
    clock->advanceSeconds(5);
    cart->addProduct(kHeldCake);
    const HeldCart newer = *await(cart->holdCurrent({.label = QStringLiteral("B")}));
    ASSERT_EQ(held().size(), 2u);
    EXPECT_EQ(held()[0].id, newer.id) << "newest first";

    cart->addProduct(kHeldTea, {}, {.quantity = 4});
    const Cart current = now();
    clock->advanceSeconds(5);
    EXPECT_FALSE(await(cart->resumeHeld("unknown")));
    EXPECT_EQ(now(), current) << "an unknown id changes nothing";

    const std::optional<HeldCart> switched =
        await(cart->switchToHeld(older.id, QStringLiteral("C"), context("3")));
    ASSERT_TRUE(switched);
    EXPECT_EQ(now().sessionId, older.cart.sessionId);
    const std::vector<HeldCart> list = held();
    ASSERT_EQ(list.size(), 2u) << "the cart that was current is parked, the older order left";
    EXPECT_EQ(list[0].label, "C");
    EXPECT_EQ(list[0].cart.sessionId, current.sessionId);
    EXPECT_EQ(list[0].restaurantContext, context("3"));

    await(cart->clear());
    await(cart->switchToHeld(newer.id, QStringLiteral("D"), context("4")));
    EXPECT_EQ(held().size(), 1u) << "an empty current cart is not parked";
}

TEST_F(HeldCartsTest, StoredEntriesReadLeniently) {
    Json legacy = Json::object();
    legacy["id"] = "h-1";
    legacy["cart"] = Json::parse(R"({"session_id": "s-1", "items": [{"product_id": "tea", "quantity": 1}]})");
    await(memory->put(HeldCartLocalRepository::collection, "h-1", legacy));
    const std::vector<HeldCart> list = held();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].createdAt, kHeldNow) << "no created-at: listed as held now";
    EXPECT_EQ(await(cart->resumeHeld("h-1"))->restaurantContext, Json::object());

    Json broken = legacy;
    broken["id"] = "h-2";
    broken["cart"] = "not a map";
    await(memory->put(HeldCartLocalRepository::collection, "h-2", broken));
    EXPECT_THROW(held(), JsonTypeError) << "one unreadable entry fails the list";
    EXPECT_THROW(await(cart->resumeHeld("h-2")), JsonTypeError);
}

TEST_F(HeldCartsTest, FailedHoldLeavesTheCartCurrentAndNothingHalfWritten) {
    cart->addProduct(kHeldTea);
    const Cart order = now();
    ASSERT_TRUE(waitUntil(
        [&] { return record(CartLocalRepository::collection, CartLocalRepository::activeKey).has_value(); }));
    store->failFromWrite(2); // the transfer record is written, the held copy is not
    EXPECT_THROW(await(cart->holdCurrent()), std::runtime_error);
    EXPECT_EQ(now(), order);
    store->heal();
    EXPECT_TRUE(held().empty());

    // A fresh start finds the transfer record the failed hold could not remove, and undoes it.
    auto restarted = controllerOver(store, clock, "later");
    await(restarted->restore());
    EXPECT_EQ(restarted->state().sessionId, order.sessionId);
    EXPECT_FALSE(record(CartLocalRepository::collection, CartLocalRepository::transferKey));
}

TEST_F(HeldCartsTest, AResumeThatFailedMidwayIsFinishedByTheNextWrite) {
    cart->addProduct(kHeldTea);
    const HeldCart parked = *await(cart->holdCurrent());
    store->failFromWrite(3); // transfer record and current cart written, held copy not removed
    EXPECT_THROW(await(cart->resumeHeld(parked.id)), std::runtime_error);
    EXPECT_EQ(now().sessionId, parked.cart.sessionId) << "the order is current once resumed";
    store->heal();

    cart->addProduct(kHeldCake);
    ASSERT_TRUE(waitUntil([&] { return !record(HeldCartLocalRepository::collection, parked.id); }))
        << "the held copy goes before anything else is written";
    EXPECT_FALSE(record(CartLocalRepository::collection, CartLocalRepository::transferKey));
}

TEST_F(HeldCartsTest, RestoreAfterAFailedResumeKeepsTheResumedOrder) {
    cart->addProduct(kHeldTea);
    const HeldCart parked = *await(cart->holdCurrent());
    store->failFromWrite(2); // the transfer record is written, the current cart is not
    EXPECT_THROW(await(cart->resumeHeld(parked.id)), std::runtime_error);
    store->heal();

    await(cart->restore()); // signing in again in the same process
    cart->addProduct(kHeldCake);
    EXPECT_EQ(now().sessionId, parked.cart.sessionId) << "the resume was finished, not undone";
    EXPECT_TRUE(held().empty());
    EXPECT_TRUE(waitUntil([&] {
        const auto active = record(CartLocalRepository::collection, CartLocalRepository::activeKey);
        return active && Cart::fromJson(*active) == now();
    })) << "no late step of the resume overwrites the cart";
}

TEST_F(HeldCartsTest, ACopyLeftWithoutTransferRecordYieldsToTheCurrentCart) {
    cart->addProduct(kHeldTea);
    const Cart order = now();
    HeldCart copy{
        QStringLiteral("old"), order.copyWith({.heldOrderId = QStringLiteral("old")}), kHeldNow, {}, {}};
    await(memory->put(HeldCartLocalRepository::collection, copy.id, copy.toJson()));
    ASSERT_TRUE(waitUntil(
        [&] { return record(CartLocalRepository::collection, CartLocalRepository::activeKey).has_value(); }));

    auto restarted = controllerOver(store, clock, "later");
    await(restarted->restore());
    EXPECT_EQ(restarted->state().sessionId, order.sessionId);
    EXPECT_TRUE(await(restarted->heldCarts()).empty()) << "never payable twice";
}

TEST_F(HeldCartsTest, HeldListFollowsHoldsAndResumes) {
    auto shared = std::shared_ptr<CartController>(std::move(cart));
    HeldCartsNotifier list{shared};
    ASSERT_TRUE(waitUntil([&] { return list.state().hasValue() && !list.state().isLoading(); }));
    EXPECT_TRUE(list.state().value()->empty());

    shared->addProduct(kHeldTea);
    const HeldCart parked = *await(shared->holdCurrent());
    ASSERT_TRUE(waitUntil([&] { return !list.state().isLoading() && list.state().value()->size() == 1; }));
    await(shared->resumeHeld(parked.id));
    EXPECT_TRUE(waitUntil([&] { return !list.state().isLoading() && list.state().value()->empty(); }));
}

// Every write of a switch between two orders (hold the current one, resume a held one) is a point
// where the terminal may die. Whatever the point, a fresh start on the same box files must show
// each order exactly once, current or held.
TEST(HeldCartsKillTest, EachOrderExistsOnceWhereverTheSwitchStopped) {
    bool completedOnce = false;
    for (int killAt = 1; !completedOnce && killAt < 20; ++killAt) {
        SCOPED_TRACE(QStringLiteral("killed at write %1").arg(killAt).toStdString());
        QTemporaryDir dir;
        MemorySecureStore secure;
        const auto open = [&] {
            return std::make_shared<BoxOfflineStore>(await(OfflineDatabase::open(secure, dir.path())));
        };
        auto clock = std::make_shared<ManualClock>(kHeldNow);
        QString first;
        QString second;
        QString parkedId;
        bool completed = false;
        {
            auto box = open();
            auto failing = std::make_shared<FailingOfflineStore>(box);
            auto cart = controllerOver(failing, clock, "a");
            cart->addProduct(kHeldTea);
            first = *cart->state().sessionId;
            parkedId = await(cart->holdCurrent())->id;
            cart->addProduct(kHeldCake);
            second = *cart->state().sessionId;
            const Cart current = cart->state();
            ASSERT_TRUE(waitUntil([&] {
                auto stored =
                    await(box->get(CartLocalRepository::collection, CartLocalRepository::activeKey));
                return stored && Cart::fromJson(*stored) == current;
            }));

            failing->failFromWrite(killAt);
            try {
                await(cart->switchToHeld(parkedId, QStringLiteral("B"), context("2")));
                completed = true;
            } catch (const std::runtime_error&) {
            }
        }

        auto box = open();
        auto cart = controllerOver(box, clock, "b");
        await(cart->restore());
        const std::vector<HeldCart> held = await(cart->heldCarts());
        const auto copies = [&](const QString& session) {
            int count = cart->state().sessionId == session ? 1 : 0;
            for (const HeldCart& entry : held)
                count += entry.cart.sessionId == session ? 1 : 0;
            return count;
        };
        EXPECT_EQ(copies(first), 1);
        EXPECT_EQ(copies(second), 1);
        EXPECT_FALSE(await(box->get(CartLocalRepository::collection, CartLocalRepository::transferKey)));
        if (completed) {
            EXPECT_EQ(cart->state().sessionId, first) << "a finished switch shows the resumed order";
            EXPECT_EQ(cart->state().heldOrderId, parkedId);
            completedOnce = true;
        }
    }
    EXPECT_TRUE(completedOnce);
}

// Hold pressed twice while the disk is slow to take the held copy: the cart is parked once, so its
// one session can be resumed and paid. The second hold is refused while the first runs; the next
// cart can be held as soon as the first is parked.
TEST_F(HeldCartsTest, ASecondHoldOfTheCartBeingHeldIsRefused) {
    cart->addProduct(kHeldTea);
    const std::optional<QString> session = now().sessionId;
    store->holdNextWrite();
    auto first = cart->holdCurrent();
    ASSERT_TRUE(waitUntil([&] { return store->holdsAWrite(); }));
    auto second = cart->holdCurrent();
    auto switching = cart->switchToHeld(QStringLiteral("another-order"), std::nullopt, Json::object());
    store->releaseHeldWrite();
    const std::optional<HeldCart> parked = await(std::move(first));
    ASSERT_TRUE(parked);
    try {
        await(std::move(second));
        ADD_FAILURE() << "a second hold of the same cart was taken";
    } catch (const AppException& refusal) {
        EXPECT_EQ(refusal.code(), CartController::holdRunning);
    }
    EXPECT_THROW(await(std::move(switching)), AppException) << "a switch would park it again";

    ASSERT_TRUE(waitUntil([&] { return store->writesInFlight() == 0; }));
    await(cart->clear()); // after every write already on its way
    const std::vector<HeldCart> list = held();
    ASSERT_EQ(list.size(), 1u) << "one held order per cart";
    EXPECT_EQ(list[0].cart.sessionId, session);
    EXPECT_TRUE(await(cart->resumeHeld(parked->id)));
    EXPECT_EQ(now().sessionId, session);
    EXPECT_TRUE(held().empty());

    cart->addProduct(kHeldCake);
    EXPECT_TRUE(await(cart->holdCurrent())) << "the next hold after the first is through";
}

// A cashier presses hold and scans the next customer's first item before the disk has taken the held
// copy: the held order is what was on screen at the key press, and the scan starts the next cart,
// on screen and on disk.
TEST_F(HeldCartsTest, ALineAddedWhileTheHoldIsWrittenStartsTheNextCart) {
    cart->addProduct(kHeldTea, {}, {.quantity = 2});
    const Cart parkedOrder = now();
    store->holdNextWrite();
    auto holding = cart->holdCurrent();
    ASSERT_TRUE(waitUntil([&] { return store->holdsAWrite(); }));
    cart->addProduct(kHeldCake); // scanned during the write
    cart->addProduct(kHeldTea);  // and one more tea for the next customer
    store->releaseHeldWrite();
    const std::optional<HeldCart> parked = await(std::move(holding));

    ASSERT_TRUE(parked);
    EXPECT_EQ(parked->cart.items, parkedOrder.items) << "exactly what was parked";
    ASSERT_EQ(now().items.size(), 2u) << "the scans are the current cart";
    EXPECT_EQ(now().items[0].productId, "tea");
    EXPECT_EQ(now().items[0].quantity, 1);
    EXPECT_EQ(now().items[1].productId, "cake");
    ASSERT_TRUE(now().sessionId);
    EXPECT_NE(now().sessionId, parkedOrder.sessionId) << "a new sale, not the parked one";
    EXPECT_EQ(held().size(), 1u);
    EXPECT_EQ(held()[0].cart.items, parkedOrder.items);
    ASSERT_TRUE(waitUntil([&] { return store->writesInFlight() == 0; }));
    const std::optional<Json> active =
        record(CartLocalRepository::collection, CartLocalRepository::activeKey);
    ASSERT_TRUE(active) << "the next cart is stored";
    EXPECT_EQ(Cart::fromJson(*active), now());

    auto restarted = controllerOver(store, clock, "later");
    await(restarted->restore());
    EXPECT_EQ(restarted->state(), now()) << "and survives a restart";
    EXPECT_EQ(await(restarted->heldCarts()).size(), 1u);
}

// Choosing a held order parks the current one first; what is tapped while that runs was meant for
// the order being opened.
TEST_F(HeldCartsTest, ALineAddedDuringASwitchGoesToTheOpenedOrder) {
    cart->addProduct(kHeldCake);
    const HeldCart waiting = *await(cart->holdCurrent({.label = QStringLiteral("A")}));
    cart->addProduct(kHeldTea);
    const Cart current = now();
    store->holdNextWrite();
    auto switching = cart->switchToHeld(waiting.id, QStringLiteral("B"), Json::object());
    ASSERT_TRUE(waitUntil([&] { return store->holdsAWrite(); }));
    cart->addProduct(kHeldTea, {}, {.quantity = 3});
    store->releaseHeldWrite();
    ASSERT_TRUE(await(std::move(switching)));

    EXPECT_EQ(now().sessionId, waiting.cart.sessionId);
    ASSERT_EQ(now().items.size(), 2u);
    EXPECT_EQ(now().items[0].productId, "cake");
    EXPECT_EQ(now().items[1].productId, "tea");
    EXPECT_EQ(now().items[1].quantity, 3);
    const std::vector<HeldCart> list = held();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].cart.items, current.items) << "the parked order is what it was at the switch";
    ASSERT_TRUE(waitUntil([&] { return store->writesInFlight() == 0; }));
    const std::optional<Json> active =
        record(CartLocalRepository::collection, CartLocalRepository::activeKey);
    ASSERT_TRUE(active);
    EXPECT_EQ(Cart::fromJson(*active), now());
}
