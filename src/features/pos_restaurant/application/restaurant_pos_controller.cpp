#include "features/pos_restaurant/application/restaurant_pos_controller.h"

#include "core/utils/json_read.h"

namespace tpos {

namespace {
QString heldText(const Json& context, const char* key) {
    const auto it = context.is_object() ? context.find(key) : context.end();
    if (!context.is_object() || it == context.end()) return QString();
    return JsonRead::asRawText(*it).value_or(QString());
}
} // namespace

RestaurantPosState RestaurantPosController::apply(const RestaurantPosState::Change& change) {
    setState(state().copyWith(change));
    return state();
}

RestaurantPosState RestaurantPosController::selectCategory(std::optional<QString> categoryId) {
    if (!categoryId) return apply({.clearCategory = true});
    return apply({.categoryId = std::move(categoryId)});
}

RestaurantPosState RestaurantPosController::updateSearchQuery(const QString& query) {
    return apply({.searchQuery = query});
}

RestaurantPosState RestaurantPosController::selectServiceType(ServiceType type) {
    const RestaurantPosState& current = state();
    const bool delivery = type == ServiceType::delivery;
    return apply({.serviceType = type,
                  .tableNumber = type == ServiceType::dineIn ? current.tableNumber : QString(),
                  .customerAddress = delivery ? current.customerAddress : QString(),
                  .customerCivilId = QString(),
                  .deliveryFeeFils = delivery ? current.deliveryFeeFils : Fils{0}});
}

RestaurantPosState RestaurantPosController::updateTableNumber(const QString& table) {
    return apply({.tableNumber = table});
}

RestaurantPosState RestaurantPosController::updateCustomerName(const QString& name) {
    return apply({.customerName = name});
}

RestaurantPosState RestaurantPosController::updateCustomerPhone(const QString& phone) {
    return apply({.customerPhone = phone});
}

RestaurantPosState RestaurantPosController::updateCustomerAddress(const QString& address) {
    return apply({.customerAddress = address});
}

RestaurantPosState RestaurantPosController::updateCustomerCivilId(const QString& civilId) {
    return apply({.customerCivilId = civilId});
}

RestaurantPosState RestaurantPosController::updateDeliveryFeeFils(Fils fee) {
    return apply({.deliveryFeeFils = fee});
}

RestaurantPosState RestaurantPosController::clearCustomerAndTable() {
    return apply({.tableNumber = QString(),
                  .customerName = QString(),
                  .customerPhone = QString(),
                  .customerAddress = QString(),
                  .customerCivilId = QString(),
                  .deliveryFeeFils = Fils{0}});
}

RestaurantPosState RestaurantPosController::restoreHeldContext(const Json& context) {
    bool ok = false;
    const qlonglong fee = heldText(context, "delivery_fee_fils").trimmed().toLongLong(&ok);
    return apply(
        {.serviceType = serviceTypeFromName(heldText(context, "service_type")).value_or(ServiceType::dineIn),
         .tableNumber = heldText(context, "table_number"),
         .customerName = heldText(context, "customer_name"),
         .customerPhone = heldText(context, "customer_phone"),
         .customerAddress = heldText(context, "customer_address"),
         .customerCivilId = heldText(context, "customer_civil_id"),
         .deliveryFeeFils = ok ? Fils{fee} : Fils{0}});
}

SaleOrderDetails RestaurantPosController::saleOrder() const {
    const RestaurantPosState& order = state();
    return {order.serviceType,   order.tableNumber,     order.customerName,
            order.customerPhone, order.customerAddress, order.customerCivilId};
}

const Provider<RestaurantPosController> restaurantPosControllerProvider{
    "restaurantPosController",
    [](ProviderContainer&) { return std::make_shared<RestaurantPosController>(); }};

} // namespace tpos
