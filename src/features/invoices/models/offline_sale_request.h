#pragma once

#include "core/money/fils_money.h"
#include "features/payments/models/pos_payment.h"
#include "features/register/models/pos_mode.h"

#include <QString>
#include <optional>
#include <vector>

namespace tpos {

// Everything besides the cart that the payment dialog hands to the sale commit: the register
// context's identity, the active employee, the validated payment and the order's customer details.
struct OfflineSaleRequest {
    QString cashierId; // replaced by the active employee's id when one is active
    std::optional<QString> cashierName;
    QString deviceId;
    QString registerId;
    QString shiftId; // empty when no shift is open: the sale is refused
    QString merchantId;
    QString storeId;
    std::optional<QString> registerName;
    std::optional<QString> storeName;
    PosMode posMode = PosMode::hybrid;
    QString paymentMethod = QStringLiteral("cash");
    std::vector<PosPayment> payments;
    Fils paidAmountFils = 0;
    std::optional<QString> manualPaymentLast4;
    std::optional<QString> manualPaymentNote;
    std::optional<QString> customerName;
    std::optional<QString> customerPhone;
    std::optional<QString> customerAddress;
    std::optional<QString> customerCivilId; // blank stores none
    std::optional<QString> tableNumber;
    std::optional<QString> serviceType;
    Fils deliveryFeeFils = 0;
};

} // namespace tpos
