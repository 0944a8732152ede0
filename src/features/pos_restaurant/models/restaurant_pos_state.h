#pragma once

#include "core/money/fils_money.h"
#include "core/utils/json.h"
#include "features/invoices/models/service_type.h"

#include <QString>
#include <optional>

namespace tpos {

// The context of the order on the selling screens besides the cart: service, table, customer and
// delivery fee, plus the restaurant grid's category and search text. Memory only: it travels with
// a held order and into the invoice at payment.
struct RestaurantPosState {
    std::optional<QString> categoryId;
    ServiceType serviceType = ServiceType::dineIn;
    QString tableNumber;
    QString customerName;
    QString customerPhone;
    QString customerAddress;
    QString customerCivilId;
    QString searchQuery;
    Fils deliveryFeeFils = 0;

    // Inputs given as none keep the old value; `clearCategory` sets the category to none.
    struct Change {
        std::optional<QString> categoryId;
        bool clearCategory = false;
        std::optional<ServiceType> serviceType;
        std::optional<QString> tableNumber;
        std::optional<QString> customerName;
        std::optional<QString> customerPhone;
        std::optional<QString> customerAddress;
        std::optional<QString> customerCivilId;
        std::optional<QString> searchQuery;
        std::optional<Fils> deliveryFeeFils;
    };
    RestaurantPosState copyWith(const Change& change) const;

    // The context a held order keeps (category and search text are not part of it).
    Json toHeldContext() const;

    friend bool operator==(const RestaurantPosState&, const RestaurantPosState&) = default;
};

} // namespace tpos
