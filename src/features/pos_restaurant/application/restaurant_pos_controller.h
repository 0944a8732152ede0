#pragma once

#include "core/utils/provider_container.h"
#include "core/utils/state_notifier.h"
#include "features/invoices/application/sale_order_source.h"
#include "features/pos_restaurant/models/restaurant_pos_state.h"

namespace tpos {

// Holds the order context of the selling screens for the life of the process. Every operation
// replaces the whole state; the setters return the new state.
class RestaurantPosController : public StateNotifier<RestaurantPosState>, public SaleOrderSource {
public:
    RestaurantPosController() = default;

    RestaurantPosState selectCategory(std::optional<QString> categoryId);
    RestaurantPosState updateSearchQuery(const QString& query);
    // Keeps only what the new way of serving needs: the table for dine-in, address and fee for
    // delivery; the civil id is always cleared.
    RestaurantPosState selectServiceType(ServiceType type);
    RestaurantPosState updateTableNumber(const QString& table);
    RestaurantPosState updateCustomerName(const QString& name);
    RestaurantPosState updateCustomerPhone(const QString& phone);
    RestaurantPosState updateCustomerAddress(const QString& address);
    RestaurantPosState updateCustomerCivilId(const QString& civilId);
    RestaurantPosState updateDeliveryFeeFils(Fils fee);
    // After a sale or a print-and-hold: table, customer and fee cleared; service, category and search kept.
    RestaurantPosState clearCustomerAndTable();
    // Takes back the context of a resumed held order; category and search text stay.
    RestaurantPosState restoreHeldContext(const Json& context);

    // The order as the checkout reads it, and its clearing after the sale (clearCustomerAndTable).
    SaleOrderDetails saleOrder() const override;
    void clearAfterSale() override { clearCustomerAndTable(); }

private:
    RestaurantPosState apply(const RestaurantPosState::Change& change);
};

extern const Provider<RestaurantPosController> restaurantPosControllerProvider;

} // namespace tpos
