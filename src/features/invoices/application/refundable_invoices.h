#pragma once

#include "core/money/fils_money.h"
#include "features/invoices/models/pos_invoice.h"

#include <vector>

namespace tpos {

// The receipts the selling screen offers for a full refund: paid or partly refunded invoices with
// at least 1 fils left to refund, newest first.
class RefundableInvoices {
public:
    static constexpr int listed = 20; // rows the refund list shows

    // total - refunded, kept within [0, total].
    static Fils remainingFils(const PosInvoice& invoice);
    static std::vector<PosInvoice> select(std::vector<PosInvoice> invoices);
    // The number printed on the receipt (1-00006), else the invoice number, else the local id, cut
    // to its first 12 characters.
    static QString label(const PosInvoice& invoice);
    // Whether a typed query finds the sale: its printed number (with or without "#", or only the
    // order's own number: "6", "00006"), its invoice number in any case, or the start of its local id.
    static bool matches(const PosInvoice& invoice, const QString& query);
};

} // namespace tpos
