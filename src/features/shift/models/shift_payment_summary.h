#pragma once

#include "core/money/fils_money.h"
#include "core/utils/json.h"

#include <QString>
#include <optional>

namespace tpos {

// One line of a shift's per-method table: what a payment method kept after refunds. One line per
// method code: a standard method has no label (screens and paper name it in their own language), a
// store's own method carries the first name its sales gave it.
struct ShiftPaymentSummary {
    QString method; // normalised
    std::optional<QString> label;
    int invoiceCount = 0;
    Fils totalFils = 0;

    // {"method", "label" (null when none), "invoice_count", "total_fils"}
    Json toJson() const;

    friend bool operator==(const ShiftPaymentSummary&, const ShiftPaymentSummary&) = default;
};

} // namespace tpos
