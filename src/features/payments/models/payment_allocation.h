#pragma once

#include "core/money/fils_money.h"

#include <QString>
#include <optional>

namespace tpos {

// One tender line as the cashier entered it in the payment dialog.
struct PaymentAllocation {
    QString method; // as entered or as listed; normalised on validation
    std::optional<QString> label;
    Fils amount = 0;
    std::optional<Fils> cashReceived; // cash lines only; none means exactly the amount
    std::optional<QString> last4;     // manual card / KNET digits
    std::optional<QString> note;
};

} // namespace tpos
