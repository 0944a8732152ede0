#include "features/pos_restaurant/application/restaurant_pos_controller.h"

#include "support/qt_print.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace tpos;

TEST(RestaurantPosController, StartsAsDineInWithNothingChosen) {
    RestaurantPosController controller;
    EXPECT_EQ(controller.state(), RestaurantPosState{});
    EXPECT_EQ(controller.state().serviceType, ServiceType::dineIn);
    EXPECT_EQ(
        jsonText(controller.state().toHeldContext()),
        QStringLiteral(R"({"service_type":"dineIn","table_number":"","customer_name":"","customer_phone":"",)"
                       R"("customer_address":"","customer_civil_id":"","delivery_fee_fils":0})"));
}

TEST(RestaurantPosController, ServiceTypeKeepsOnlyWhatItNeeds) {
    RestaurantPosController controller;
    controller.updateTableNumber(QStringLiteral(" 12 "));
    controller.updateCustomerName(QStringLiteral("Sara"));
    controller.updateCustomerCivilId(QStringLiteral("2900"));
    EXPECT_EQ(controller.state().tableNumber, QStringLiteral(" 12 ")) << "kept as typed";

    controller.selectServiceType(ServiceType::takeaway);
    EXPECT_EQ(controller.state().tableNumber, QString()) << "a table belongs to dine-in";
    EXPECT_EQ(controller.state().customerCivilId, QString()) << "the civil id is always cleared";
    EXPECT_EQ(controller.state().customerName, QStringLiteral("Sara"));
    controller.selectServiceType(ServiceType::dineIn);
    EXPECT_EQ(controller.state().tableNumber, QString()) << "and does not come back";

    controller.selectServiceType(ServiceType::delivery);
    controller.updateCustomerAddress(QStringLiteral("Block 4"));
    controller.updateDeliveryFeeFils(500);
    controller.updateCustomerCivilId(QStringLiteral("2900"));
    const RestaurantPosState again = controller.selectServiceType(ServiceType::delivery);
    EXPECT_EQ(again.customerAddress, QStringLiteral("Block 4"));
    EXPECT_EQ(again.deliveryFeeFils, 500);
    EXPECT_EQ(again.customerCivilId, QString());

    controller.selectServiceType(ServiceType::dineIn);
    EXPECT_EQ(controller.state().deliveryFeeFils, 0);
    EXPECT_EQ(controller.state().customerAddress, QString());
}

TEST(RestaurantPosController, ClearCustomerAndTableKeepsServiceCategoryAndSearch) {
    RestaurantPosController controller;
    controller.selectCategory(QStringLiteral("c1"));
    controller.updateSearchQuery(QStringLiteral("tea"));
    controller.selectServiceType(ServiceType::delivery);
    controller.updateCustomerPhone(QStringLiteral("+965"));
    controller.updateDeliveryFeeFils(750);
    QSignalSpy changed(&controller, &StateNotifierBase::changed);
    const RestaurantPosState cleared = controller.clearCustomerAndTable();
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(cleared.serviceType, ServiceType::delivery);
    EXPECT_EQ(cleared.categoryId, QStringLiteral("c1"));
    EXPECT_EQ(cleared.searchQuery, QStringLiteral("tea"));
    EXPECT_EQ(cleared.customerPhone, QString());
    EXPECT_EQ(cleared.deliveryFeeFils, 0);
    EXPECT_FALSE(controller.selectCategory(std::nullopt).categoryId.has_value())
        << "none clears the category";
}

TEST(RestaurantPosController, HeldContextRoundTripsAndReadsLeniently) {
    RestaurantPosController source;
    source.selectServiceType(ServiceType::delivery);
    source.updateCustomerName(QStringLiteral("علي"));
    source.updateCustomerAddress(QStringLiteral("Salmiya"));
    source.updateDeliveryFeeFils(250);
    source.selectCategory(QStringLiteral("c9"));

    RestaurantPosController target;
    target.updateSearchQuery(QStringLiteral("juice"));
    const RestaurantPosState restored = target.restoreHeldContext(source.state().toHeldContext());
    EXPECT_EQ(restored.serviceType, ServiceType::delivery);
    EXPECT_EQ(restored.customerName, QStringLiteral("علي"));
    EXPECT_EQ(restored.deliveryFeeFils, 250);
    EXPECT_FALSE(restored.categoryId.has_value()) << "the category is not part of a held context";
    EXPECT_EQ(restored.searchQuery, QStringLiteral("juice")) << "the search text stays";

    struct Case {
        const char* context;
        ServiceType type;
        Fils fee;
        const char* table;
        const char* why;
    };
    const Case cases[] = {
        {R"({"service_type":"dine_in"})", ServiceType::dineIn, 0, "", "only member names are read"},
        {R"({"service_type":"Delivery","delivery_fee_fils":"250"})", ServiceType::dineIn, 250, "",
         "names are case-sensitive"},
        {R"({"service_type":"takeaway","delivery_fee_fils":250.5})", ServiceType::takeaway, 0, "",
         "a fractional fee reads 0"},
        {R"({"table_number":7,"delivery_fee_fils":"abc"})", ServiceType::dineIn, 0, "7",
         "numbers read as text"},
        {R"("not a map")", ServiceType::dineIn, 0, "", "anything else restores the defaults"},
    };
    for (const Case& c : cases) {
        const RestaurantPosState state = target.restoreHeldContext(Json::parse(c.context));
        EXPECT_EQ(state.serviceType, c.type) << c.why;
        EXPECT_EQ(state.deliveryFeeFils, c.fee) << c.why;
        EXPECT_EQ(state.tableNumber, QString::fromLatin1(c.table)) << c.why;
    }
}

TEST(RestaurantPosController, OneControllerForTheProcess) {
    ProviderContainer container;
    auto controller = container.read(restaurantPosControllerProvider);
    controller->updateTableNumber(QStringLiteral("3"));
    EXPECT_EQ(container.read(restaurantPosControllerProvider)->state().tableNumber, QStringLiteral("3"));
}

TEST(ServiceType, WrittenAsTheMemberName) {
    for (ServiceType type : {ServiceType::dineIn, ServiceType::takeaway, ServiceType::delivery}) {
        EXPECT_EQ(serviceTypeFromName(serviceTypeName(type)), type);
    }
    EXPECT_EQ(serviceTypeName(ServiceType::dineIn), QStringLiteral("dineIn"));
    EXPECT_FALSE(serviceTypeFromName(QStringLiteral("dine_in")).has_value());
}
