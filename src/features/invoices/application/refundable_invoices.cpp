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
        const bool open =
            invoice.status == PosInvoiceStatus::paid || invoice.status == PosInvoiceStatus::partiallyRefunded;
        if (open && remainingFils(invoice) >= 1) kept.push_back(std::move(invoice));
    }
    std::stable_sort(kept.begin(), kept.end(),
                     [](const PosInvoice& a, const PosInvoice& b) { return b.createdAt < a.createdAt; });
    return kept;
}

QString RefundableInvoices::label(const PosInvoice& invoice) {
    if (const std::optional<QString> printed = invoice.displayOrderNumber()) return printed->left(12);
    const QString number = invoice.invoiceNumber.value_or(QString());
    return (number.isEmpty() ? invoice.localOfflineUuid : number).left(12);
}

bool RefundableInvoices::matches(const PosInvoice& invoice, const QString& query) {
    QString wanted = query.trimmed();
    if (wanted.startsWith(QLatin1Char('#'))) wanted = wanted.mid(1).trimmed();
    if (wanted.isEmpty()) return true;
    const QString printed = invoice.displayOrderNumber().value_or(QString());
    bool digitsOnly = false;
    const qlonglong wantedNumber = wanted.toLongLong(&digitsOnly);
    if (digitsOnly && !printed.isEmpty()) {
        // The order's own number, after the register's: "6" and "00006" find 1-00006.
        bool numeric = false;
        const qlonglong own = printed.section(QLatin1Char('-'), -1).toLongLong(&numeric);
        if (numeric && own == wantedNumber) return true;
    }
    if (!printed.isEmpty() && printed.compare(wanted, Qt::CaseInsensitive) == 0) return true;
    // A number typed alone is an order's own number: it does not find every invoice number holding it.
    if (invoice.invoiceNumber &&
        (digitsOnly ? invoice.invoiceNumber->compare(wanted, Qt::CaseInsensitive) == 0
                    : invoice.invoiceNumber->contains(wanted, Qt::CaseInsensitive)))
        return true;
    return !digitsOnly && invoice.localOfflineUuid.startsWith(wanted, Qt::CaseInsensitive);
}

} // namespace tpos
