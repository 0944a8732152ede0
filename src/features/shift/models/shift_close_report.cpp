#include "features/shift/models/shift_close_report.h"

#include "features/payments/models/payment_method_codes.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace tpos {

namespace {

Fils addChecked(Fils a, Fils b) {
    Fils sum = 0;
    if (__builtin_add_overflow(a, b, &sum)) throw std::overflow_error("shift figure does not fit in fils");
    return sum;
}

// net × amount ÷ total, halves away from zero; the product cannot overflow before the division.
Fils shareOf(Fils net, Fils amount, Fils total) {
    if (total <= 0) return 0;
    const __int128 product = static_cast<__int128>(net) * amount;
    const double share = std::round(static_cast<double>(product) / static_cast<double>(total));
    if (!(std::abs(share) < 9.2e18)) throw std::overflow_error("payment share does not fit in fils");
    return static_cast<Fils>(share);
}

struct MethodTotal {
    QString method;
    std::optional<QString> label;
    Fils total = 0;
    QSet<QString> invoices;
};

std::vector<QString> sortedNames(const QSet<QString>& names) {
    std::vector<QString> sorted(names.begin(), names.end());
    std::sort(sorted.begin(), sorted.end()); // QString compares by UTF-16 code unit
    return sorted;
}

} // namespace

ShiftCloseReport ShiftCloseReport::fromInvoices(const std::vector<PosInvoice>& invoices) {
    ShiftCloseReport report;
    QSet<QString> cashiers;
    QSet<QString> registers;
    std::vector<MethodTotal> methods; // in the order their keys were first met
    QHash<QString, std::size_t> methodIndex;

    for (const PosInvoice& invoice : invoices) {
        if (invoice.status == PosInvoiceStatus::voided) continue;
        const Fils total = invoice.totalFils;
        if (total < 0)
            throw std::invalid_argument("invoice " + toStdString(invoice.localOfflineUuid) +
                                        " has a negative total");
        const Fils refund = std::clamp<Fils>(invoice.refundedAmountFils, 0, total);
        const Fils net = total - refund;

        if (invoice.cashierName && !invoice.cashierName->trimmed().isEmpty())
            cashiers.insert(invoice.cashierName->trimmed());
        if (invoice.registerName && !invoice.registerName->trimmed().isEmpty())
            registers.insert(invoice.registerName->trimmed());

        std::vector<PosPayment> lines = invoice.payments;
        if (lines.empty()) {
            PosPayment whole;
            whole.method = invoice.paymentMethod;
            whole.amountFils = total;
            lines.push_back(std::move(whole));
        }
        bool cashSale = false;
        for (const PosPayment& line : lines) {
            // One row per method code, whatever name each sale gave it ("نقدي" or "Cash", or an
            // older sale's "كاش"): a standard method is named by whoever reads the report, a
            // store's own method by the first name met.
            const QString method = PaymentMethods::groupingCode(line.method);
            auto found = methodIndex.constFind(method);
            if (found == methodIndex.constEnd()) {
                found = methodIndex.insert(method, methods.size());
                methods.push_back({method, std::nullopt, 0, {}});
            }
            MethodTotal& entry = methods[*found];
            if (!entry.label && !PaymentMethods::isStandard(method) && line.label &&
                !line.label->trimmed().isEmpty())
                entry.label = line.label->trimmed();
            entry.total = addChecked(entry.total, shareOf(net, line.amountFils, total));
            entry.invoices.insert(invoice.localOfflineUuid);
            cashSale = cashSale || method == PaymentMethodCode::cash;
        }

        const Fils discount = addChecked(invoice.discountFils, invoice.couponDiscountFils);
        report.discountTotalFils = addChecked(report.discountTotalFils, discount);
        report.grossTotalFils = addChecked(report.grossTotalFils, addChecked(discount, total));
        report.refundTotalFils = addChecked(report.refundTotalFils, refund);
        report.netSalesTotalFils = addChecked(report.netSalesTotalFils, net);
        ++report.orderCount;
        if (cashSale) ++report.cashSaleCount;
    }

    for (const MethodTotal& entry : methods)
        report.paymentLines.push_back(
            {entry.method, entry.label, static_cast<int>(entry.invoices.size()), entry.total});
    std::stable_sort(
        report.paymentLines.begin(), report.paymentLines.end(),
        [](const ShiftPaymentSummary& a, const ShiftPaymentSummary& b) { return a.totalFils > b.totalFils; });
    report.cashierNames = sortedNames(cashiers);
    report.registerNames = sortedNames(registers);
    return report;
}

} // namespace tpos
