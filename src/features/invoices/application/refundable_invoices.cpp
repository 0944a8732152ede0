#include "features/invoices/application/refundable_invoices.h"

#include <algorithm>

namespace tpos {

Fils RefundableInvoices::remainingFils(const PosInvoice& invoice) {
    const Fils total = std::max<Fils>(invoice.totalFils, 0);
    const Fils left = invoice.refundedAmountFils > total ? 0 : total - invoice.refundedAmountFils;
    return std::clamp<Fils>(left, 0, total);
}

std::vector<PosInvoice> RefundableInvoices::select(std::vector<PosInvoice> invoices) {
    std::vector<PosInvoice> kept;
    for (PosInvoice& invoice : invoices) {
        const bool open = invoice.status == PosInvoiceStatus::paid ||
                          invoice.status == PosInvoiceStatus::partiallyRefunded;
        if (open && remainingFils(invoice) >= 1) kept.push_back(std::move(invoice));
    }
    std::stable_sort(kept.begin(), kept.end(),
                     [](const PosInvoice& a, const PosInvoice& b) { return b.createdAt < a.createdAt; });
    return kept;
}

QString RefundableInvoices::label(const PosInvoice& invoice) {
    const QString number = invoice.invoiceNumber.value_or(QString());
    return (number.isEmpty() ? invoice.localOfflineUuid : number).left(12);
}

} // namespace tpos
