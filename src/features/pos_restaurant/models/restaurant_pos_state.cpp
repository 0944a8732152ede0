#include "features/pos_restaurant/models/restaurant_pos_state.h"

namespace tpos {

RestaurantPosState RestaurantPosState::copyWith(const Change& change) const {
    RestaurantPosState next = *this;
    if (change.clearCategory) {
        next.categoryId.reset();
    } else if (change.categoryId) {
        next.categoryId = change.categoryId;
    }
    if (change.serviceType) next.serviceType = *change.serviceType;
    if (change.tableNumber) next.tableNumber = *change.tableNumber;
    if (change.customerName) next.customerName = *change.customerName;
    if (change.customerPhone) next.customerPhone = *change.customerPhone;
    if (change.customerAddress) next.customerAddress = *change.customerAddress;
    if (change.customerCivilId) next.customerCivilId = *change.customerCivilId;
    if (change.searchQuery) next.searchQuery = *change.searchQuery;
    if (change.deliveryFeeFils) next.deliveryFeeFils = *change.deliveryFeeFils;
    return next;
}

Json RestaurantPosState::toHeldContext() const {
    Json json = Json::object();
    json["service_type"] = serviceTypeName(serviceType);
    json["table_number"] = tableNumber;
    json["customer_name"] = customerName;
    json["customer_phone"] = customerPhone;
    json["customer_address"] = customerAddress;
    json["customer_civil_id"] = customerCivilId;
    json["delivery_fee_fils"] = deliveryFeeFils;
    return json;
}

} // namespace tpos
