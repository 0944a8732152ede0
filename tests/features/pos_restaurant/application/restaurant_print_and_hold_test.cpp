#include "core/errors/app_exception.h"
#include "core/utils/detached_task.h"
#include "features/invoices/application/sale_checkout_fixture.h"
#include "features/pos_restaurant/application/restaurant_pos_controller.h"
#include "features/pos_restaurant/application/restaurant_print_and_hold.h"
#include "shared/services/printing/printers/queued_restaurant_order_printer.h"
#include "support/print_fixtures.h"

using namespace tpos;
using namespace tpos::testing;

namespace {

// A restaurant register: a front printer for customers (whose receipts ask for kitchen tickets)
// and a kitchen printer, both known to the register context.
Json restaurantContext(bool kitchenPrinter = true) {
    Json context = registerContext();
    context["pos_mode"] = "restaurant_cafe";
    context["store"]["settings_json"] = Json::parse(R"({"receipt": {"print_kitchen_ticket": true}})");
    Json printers = Json::array({printfx::printer("front", "Front", Json::parse(R"({"usage":"customer"})"))});
    if (kitchenPrinter)
        printers.push_back(printfx::printer("grill", "Grill", Json::parse(R"({"usage":"kitchen"})")));
    context["printers"] = printers;
    return context;
}

} // namespace

class RestaurantPrintAndHoldTest : public SaleCheckoutFixture {
protected:
    RestaurantPrintAndHoldTest() { useContext(restaurantContext()); }

    void useContext(Json json) {
        await(store->put("bootstrap", "active", json));
        context = PosBootstrap::fromJson(json);
    }
    RestaurantPrintAndHold::Outcome printAndHold() {
        RestaurantPrintAndHold::Collaborators parts;
        parts.cart = cart;
        parts.restaurant = restaurant;
        parts.printer = std::make_shared<QueuedRestaurantOrderPrinter>(printers);
        parts.queueNumbers = std::make_shared<PosQueueNumberService>(store, clock, QTimeZone::utc());
        parts.clock = clock;
        RestaurantOrderContext order;
        order.registerContext = context;
        order.employee = employee;
        order.shiftId = shift.shiftId;
        order.order = restaurant->state();
        order.languageCode = QStringLiteral("en");
        clock->advanceMillis(1); // each dispatch gets its own id
        last = await(RestaurantPrintAndHold(parts).run(order));
        return last.outcome;
    }
    std::vector<LocalPrintJob> jobsOf(const char* type) {
        std::vector<LocalPrintJob> found;
        for (const LocalPrintJob& job : await(printers->jobs())) {
            if (job.type == QLatin1String(type)) found.push_back(job);
        }
        return found;
    }
    // Product id and quantity of each line of a kitchen ticket.
    static QStringList ticketLines(const LocalPrintJob& ticket) {
        QStringList lines;
        for (const Json& line : ticket.payload["ticket"]["items"])
            lines << QStringLiteral("%1x%2")
                         .arg(toQString(line["product_id"].dump()).remove('"'))
                         .arg(line["quantity"].get<int>());
        return lines;
    }
    static const LocalPrintJob& newest(const std::vector<LocalPrintJob>& jobs) {
        return *std::max_element(
            jobs.begin(), jobs.end(),
            [](const LocalPrintJob& a, const LocalPrintJob& b) { return a.createdAt < b.createdAt; });
    }
    void resume() {
        const std::vector<HeldCart> held = await(cart->heldCarts());
        ASSERT_EQ(held.size(), 1u);
        await(cart->switchToHeld(held.front().id, std::nullopt, Json::object()));
        restaurant->restoreHeldContext(held.front().restaurantContext);
    }

    std::shared_ptr<QueueOnlyPrinterService> printers = std::make_shared<QueueOnlyPrinterService>(store);
    RestaurantPrintAndHold::Result last; // of the latest print and hold
};

TEST_F(RestaurantPrintAndHoldTest, FirstDispatchThenAnAdditionThenARemovalThatEndsTheOrder) {
    restaurant->updateTableNumber(QStringLiteral(" 4 "));
    cart->addProduct(product("101", 1500), {}, AddProductOptions{.quantity = 2});
    cart->addProduct(product("102", 900));
    EXPECT_EQ(printAndHold(), RestaurantPrintAndHold::Outcome::parked);

    std::vector<LocalPrintJob> tickets = jobsOf("kitchen_ticket");
    ASSERT_EQ(tickets.size(), 1u);
    EXPECT_EQ(ticketLines(tickets[0]), (QStringList{"101x2", "102x1"}));
    EXPECT_EQ(tickets[0].payload["ticket"]["addition"], false);
    std::vector<HeldCart> held = await(cart->heldCarts());
    ASSERT_EQ(held.size(), 1u);
    EXPECT_EQ(held[0].label, QStringLiteral("Dine in - Table 4"));
    const QString queueNumber = held[0].cart.queueNumber.value_or(QString());
    EXPECT_FALSE(queueNumber.isEmpty()) << "the first print and hold numbers the order";
    EXPECT_EQ(tickets[0].payload["ticket"]["table_number"], " 4 ");
    EXPECT_TRUE(cart->state().items.empty());
    EXPECT_EQ(restaurant->state().tableNumber, "") << "ready for the next order";
    EXPECT_EQ(restaurant->state().serviceType, ServiceType::dineIn);

    // Opened again and parked without a change: no ticket.
    resume();
    EXPECT_EQ(printAndHold(), RestaurantPrintAndHold::Outcome::parked);
    EXPECT_EQ(jobsOf("kitchen_ticket").size(), 1u);

    // One more of 102: a ticket with only that, as an addition, and the same queue number.
    resume();
    cart->updateQuantity(cart->state().items[1].lineKey(), 2);
    printAndHold();
    tickets = jobsOf("kitchen_ticket");
    ASSERT_EQ(tickets.size(), 2u);
    const LocalPrintJob& added = newest(tickets);
    EXPECT_EQ(ticketLines(added), QStringList{"102x1"});
    EXPECT_EQ(added.payload["ticket"]["addition"], true);
    EXPECT_EQ(await(cart->heldCarts())[0].cart.queueNumber, queueNumber);

    // Every line removed: the removals go to the kitchen and the order is gone.
    resume();
    for (const CartItem& line : std::vector<CartItem>(cart->state().items))
        cart->removeProduct(line.lineKey());
    EXPECT_EQ(printAndHold(), RestaurantPrintAndHold::Outcome::finished);
    tickets = jobsOf("kitchen_ticket");
    ASSERT_EQ(tickets.size(), 3u);
    EXPECT_EQ(ticketLines(newest(tickets)), (QStringList{"101x-2", "102x-2"})) << "removals as negatives";
    EXPECT_TRUE(await(cart->heldCarts()).empty());
    EXPECT_FALSE(cart->state().hasKitchenDispatch()) << "the finished order is cleared";
}

TEST_F(RestaurantPrintAndHoldTest, WithoutAKitchenPrinterTheChangesWaitForTheNextPrintAndHold) {
    useContext(restaurantContext(false));
    cart->addProduct(product("101", 1500));
    EXPECT_EQ(printAndHold(), RestaurantPrintAndHold::Outcome::parked);
    EXPECT_TRUE(jobsOf("kitchen_ticket").empty());
    EXPECT_FALSE(await(cart->heldCarts())[0].cart.hasKitchenDispatch()) << "nothing recorded as sent";
    EXPECT_TRUE(last.kitchenUnsent) << "the screen is told the kitchen has nothing";
    EXPECT_FALSE(last.copyWithoutPrinter);

    useContext(restaurantContext(true));
    resume();
    printAndHold();
    EXPECT_FALSE(last.kitchenUnsent);
    const std::vector<LocalPrintJob> tickets = jobsOf("kitchen_ticket");
    ASSERT_EQ(tickets.size(), 1u);
    EXPECT_EQ(ticketLines(tickets[0]), QStringList{"101x1"});
    EXPECT_EQ(tickets[0].payload["ticket"]["addition"], false) << "still the kitchen's first ticket";
}

TEST_F(RestaurantPrintAndHoldTest, TheDeliveryCopyIsPrintedOnce) {
    restaurant->selectServiceType(ServiceType::delivery);
    restaurant->updateCustomerName(QStringLiteral("Salem"));
    cart->addProduct(product("101", 1500));
    printAndHold();
    EXPECT_EQ(await(cart->heldCarts())[0].label, QStringLiteral("Delivery - Salem"));
    resume();
    cart->addProduct(product("102", 900));
    printAndHold();
    int copies = 0;
    for (const LocalPrintJob& job : jobsOf("receipt"))
        copies += job.id.startsWith(QLatin1String("open-order:")) ? 1 : 0;
    EXPECT_EQ(copies, 1) << "the customer's copy of the open order";
    EXPECT_EQ(jobsOf("kitchen_ticket").size(), 2u);
}

TEST_F(RestaurantPrintAndHoldTest, ADeviceIdThatIsNotANumberParksNothing) {
    Json json = restaurantContext();
    json["device"]["id"] = "front-desk";
    useContext(json);
    cart->addProduct(product("101", 1500));
    try {
        printAndHold();
        ADD_FAILURE() << "a queue number needs a numeric device id";
    } catch (const AppException& error) {
        EXPECT_EQ(error.code(), QStringLiteral("pos_device_identity_required"));
    }
    EXPECT_TRUE(await(cart->heldCarts()).empty());
    EXPECT_EQ(cart->state().items.size(), 1u) << "the order stays on screen";
    EXPECT_TRUE(await(printers->jobs()).empty());
}

TEST_F(RestaurantPrintAndHoldTest, PayingAHeldOrderSendsTheKitchenOnlyWhatItHasNotHad) {
    cart->addProduct(product("101", 1500), {}, AddProductOptions{.quantity = 2});
    printAndHold();
    resume();
    settleCart();
    SaleCheckoutResult paid = submit(entryOf({"cash"}));
    ASSERT_EQ(paid.kind, SaleCheckoutResult::Kind::saved) << paid.message.toStdString();
    EXPECT_EQ(jobsOf("kitchen_ticket").size(), 1u) << "nothing new: no second full ticket";
    EXPECT_EQ(jobsOf("receipt").size(), 1u);

    cart->addProduct(product("101", 1500));
    printAndHold();
    resume();
    cart->addProduct(product("102", 900));
    settleCart();
    paid = submit(entryOf({"cash"}));
    ASSERT_EQ(paid.kind, SaleCheckoutResult::Kind::saved) << paid.message.toStdString();
    const std::vector<LocalPrintJob> tickets = jobsOf("kitchen_ticket");
    ASSERT_EQ(tickets.size(), 3u) << "the second order's first ticket and its one addition";
    EXPECT_EQ(ticketLines(newest(tickets)), QStringList{"102x1"});
    EXPECT_EQ(newest(tickets).payload["ticket"]["addition"], true);

    // A sale the kitchen never had still sends it every line, as before.
    cart->addProduct(product("103", 700));
    settleCart();
    ASSERT_EQ(submit(entryOf({"cash"})).kind, SaleCheckoutResult::Kind::saved);
    EXPECT_EQ(ticketLines(newest(jobsOf("kitchen_ticket"))), QStringList{"103x1"});
    EXPECT_EQ(jobsOf("kitchen_ticket").size(), 4u);
}

// A product tapped while the tickets are being written is on no ticket: it stays a change for the
// kitchen, and the next print and hold sends it.
TEST_F(RestaurantPrintAndHoldTest, ATapWhileTheTicketsAreWrittenIsSentNextTime) {
    cart->addProduct(product("101", 1500));
    bool tapped = false;
    failing->beforeCall = [&](const StoreCall& call) {
        if (tapped || call.kind != StoreCall::Kind::put || call.collection != QLatin1String("print_jobs"))
            return;
        tapped = true;
        cart->addProduct(product("102", 900)); // the cashier's next tap
    };
    EXPECT_EQ(printAndHold(), RestaurantPrintAndHold::Outcome::parked);
    failing->beforeCall = nullptr;
    ASSERT_TRUE(tapped);
    ASSERT_EQ(jobsOf("kitchen_ticket").size(), 1u);
    EXPECT_EQ(ticketLines(jobsOf("kitchen_ticket")[0]), QStringList{"101x1"});

    const std::vector<HeldCart> held = await(cart->heldCarts());
    ASSERT_EQ(held.size(), 1u);
    ASSERT_EQ(held[0].cart.kitchenChanges().size(), 1u) << "the tap is not marked as printed";
    EXPECT_EQ(held[0].cart.kitchenChanges()[0].productId, "102");

    resume();
    printAndHold();
    const std::vector<LocalPrintJob> tickets = jobsOf("kitchen_ticket");
    ASSERT_EQ(tickets.size(), 2u);
    EXPECT_EQ(ticketLines(newest(tickets)), QStringList{"102x1"});
    EXPECT_EQ(newest(tickets).payload["ticket"]["addition"], true);
}

// Another order made current during the run (a switch the screen let through) is neither marked
// as sent nor parked under this order's label.
TEST_F(RestaurantPrintAndHoldTest, AnOrderSwitchedInDuringTheRunIsLeftAlone) {
    cart->addProduct(product("201", 700));
    await(cart->holdCurrent({.label = QStringLiteral("Other")}));
    const QString other = await(cart->heldCarts())[0].id;
    cart->addProduct(product("101", 1500));
    bool switched = false;
    failing->beforeCall = [&](const StoreCall& call) {
        if (switched || call.kind != StoreCall::Kind::put || call.collection != QLatin1String("print_jobs"))
            return;
        switched = true;
        runDetached(QStringLiteral("test.switch"), [this, other] {
            return [](std::shared_ptr<CartController> cart, QString id) -> QCoro::Task<> {
                co_await cart->switchToHeld(id, QStringLiteral("Mine"), Json::object());
            }(cart, other);
        });
    };
    EXPECT_THROW(printAndHold(), AppException);
    failing->beforeCall = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] { return cart->state().items.size() == 1 && cart->state().items[0].productId == "201"; }));
    EXPECT_FALSE(cart->state().hasKitchenDispatch()) << "the other order was not sent";
    const std::vector<HeldCart> held = await(cart->heldCarts());
    ASSERT_EQ(held.size(), 1u) << "parked once, by the switch, under the switch's label";
    EXPECT_EQ(held[0].label, QStringLiteral("Mine"));
}

TEST(RestaurantOrderLabel, ServiceTableAndCustomer) {
    RestaurantPosState order;
    order.tableNumber = QStringLiteral(" 4 ");
    order.customerName = QStringLiteral("Salem");
    EXPECT_EQ(RestaurantPrintAndHold::orderLabel(order, QStringLiteral("en")), "Dine in - Table 4 - Salem");
    EXPECT_EQ(RestaurantPrintAndHold::orderLabel(order, QStringLiteral("ar")),
              QStringLiteral("محلي - طاولة 4 - Salem"));
    order.serviceType = ServiceType::takeaway;
    order.tableNumber = QString();
    order.customerName = QStringLiteral("  ");
    EXPECT_EQ(RestaurantPrintAndHold::orderLabel(order, QStringLiteral("en")), "Takeaway");
}
