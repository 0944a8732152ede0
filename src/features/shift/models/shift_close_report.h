#pragma once

#include "core/money/fils_money.h"
#include "features/invoices/models/pos_invoice.h"
#include "features/shift/models/shift_payment_summary.h"

#include <QString>
#include <vector>

namespace tpos {

// The figures of one shift, computed on the terminal from that shift's stored invoices whenever a
// shift screen needs them; never stored or sent.
struct ShiftCloseReport {
    int orderCount = 0;    // invoices that are not voided
    int cashSaleCount = 0; // of those, paid at least partly in cash
    Fils grossTotalFils = 0;
    Fils discountTotalFils = 0;
    Fils netSalesTotalFils = 0;
    Fils refundTotalFils = 0;
    std::vector<ShiftPaymentSummary> paymentLines; // largest total first
    std::vector<QString> cashierNames;             // distinct, sorted by code unit
    std::vector<QString> registerNames;

    // The caller passes the invoices whose shift id is the shift's. Each invoice's net (after
    // refunds) is split over its tender lines in proportion to their amounts, each share rounded on
    // its own, so the per-method totals can differ from the net total by a few fils.
    // Throws std::invalid_argument for an invoice (not voided) with a negative total, and
    // std::overflow_error when a figure does not fit in fils.
    static ShiftCloseReport fromInvoices(const std::vector<PosInvoice>& invoices);

    // The payment lines' counts added up: the payments taken, a sale split between methods counting
    // once under each of them. More than the orders when a sale was split.
    int paymentCount() const {
        int payments = 0;
        for (const ShiftPaymentSummary& line : paymentLines)
            payments += line.invoiceCount;
        return payments;
    }
    bool hasSplitSales() const { return paymentCount() > orderCount; }

    friend bool operator==(const ShiftCloseReport&, const ShiftCloseReport&) = default;
};

} // namespace tpos
