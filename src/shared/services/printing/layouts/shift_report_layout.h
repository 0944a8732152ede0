#pragma once

#include "core/utils/json.h"
#include "shared/services/printing/layouts/receipt_line.h"

namespace tpos {

// The closing report of a shift: who and when, the totals and how they reconcile, and the sales by
// payment method with a total row whose count is the shift's order count. Never fails on missing
// values.
class ShiftReportLayout {
public:
    static ReceiptLines lines(const Json& payload, const Json& settings);
    // Fils as "12.500 KWD" (always that code: the payment table is in fils of the shop's dinar).
    static QString formatFils(const Json& value);
};

} // namespace tpos
