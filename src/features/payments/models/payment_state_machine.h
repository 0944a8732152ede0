#pragma once

#include "core/money/fils_money.h"
#include "features/payments/models/payment_allocation.h"
#include "features/payments/models/payment_capture.h"
#include "features/payments/models/payment_method_codes.h"
#include "features/payments/models/payment_validation_exception.h"

#include <QString>
#include <vector>

namespace tpos {

// Turns the tender lines entered in the payment dialog into a payment the checkout can store, or
// refuses it with the code of the first failing check. Pure: no state, no I/O.
class PaymentStateMachine {
public:
    // Throws PaymentValidationException, checked in this order: "invalid_invoice_total",
    // "payment_method_required", then line by line "invalid_split_amount",
    // "manual_payment_last4_invalid", "cash_received_less_than_total", and last
    // "split_total_mismatch".
    static PaymentCapture multiple(const std::vector<PaymentAllocation>& lines, Fils invoiceTotal);

    // Any spelling a screen, a server list or an old record uses, mapped to a method code.
    static QString normalizeMethod(const QString& text);
};

} // namespace tpos
