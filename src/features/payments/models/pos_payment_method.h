#pragma once

#include "core/utils/json.h"

#include <QString>
#include <optional>
#include <vector>

namespace tpos {

// A payment method of the register context, as the payment dialog and the payment methods page
// use it. Cash, KNET and card are the system methods; any other code is the store's own.
struct PosPaymentMethod {
    std::optional<QString> id;
    QString code;
    QString nameAr;
    QString nameEn;
    bool isCash = false;
    bool isSystem = false;
    bool isActive = true;

    static PosPaymentMethod fromJson(const Json& json);
    // The three system methods the screens offer when the register context lists none, named as
    // every screen names them (PaymentMethods).
    static std::vector<PosPaymentMethod> systemFallback();
    // Every method of the register context's list that has a code, active or not, in stored order.
    static std::vector<PosPaymentMethod> listOf(const Json& paymentMethods);
};

} // namespace tpos
