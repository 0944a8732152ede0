#pragma once

#include "core/money/fils_money.h"
#include "features/payments/models/pos_payment.h"

#include <QString>
#include <optional>
#include <vector>

namespace tpos {

// A validated payment, ready to be stored on the invoice.
struct PaymentCapture {
    QString method;     // the only line's method, or "mixed" for two or more lines
    Fils paidTotal = 0; // cash received on cash lines, the amount on the others
    Fils changeTotal = 0;
    std::vector<PosPayment> payments;   // one per line, in entry order
    std::optional<QString> manualLast4; // the first line's that is present
    std::optional<QString> manualNote;

    friend bool operator==(const PaymentCapture&, const PaymentCapture&) = default;
};

} // namespace tpos
