#pragma once

#include "features/invoices/models/service_type.h"

#include <QString>

namespace tpos {

// What the selling screen's order adds to a sale besides the cart: how it is served, the table
// and the customer.
struct SaleOrderDetails {
    ServiceType serviceType = ServiceType::dineIn;
    QString tableNumber;
    QString customerName;
    QString customerPhone;
    QString customerAddress;
    QString customerCivilId;
};

// The order a sale is paid for, as the checkout reads it; the restaurant screen's controller
// implements it.
class SaleOrderSource {
public:
    virtual ~SaleOrderSource() = default;
    virtual SaleOrderDetails saleOrder() const = 0;
    // After a saved sale: the next order starts without this one's customer and table.
    virtual void clearAfterSale() = 0;
};

} // namespace tpos
