#include "features/invoices/application/invoice_list_query.h"

#include "core/money/fils_arithmetic.h"
#include "core/utils/ascii_digits.h"
#include "features/payments/models/payment_method_codes.h"

#include <algorithm>

namespace tpos {

QString invoiceStatusFilterKey(InvoiceStatusFilter filter) {
    switch (filter) {
    case InvoiceStatusFilter::all: return QStringLiteral("all");
    case InvoiceStatusFilter::paid: return QStringLiteral("paid");
    case InvoiceStatusFilter::refunded: return QStringLiteral("refunded");
    case InvoiceStatusFilter::voided: return QStringLiteral("voided");
    }
    return QStringLiteral("all");
}

std::optional<InvoiceStatusFilter> invoiceStatusFilterFromKey(const QString& key) {
    for (InvoiceStatusFilter filter : {InvoiceStatusFilter::all, InvoiceStatusFilter::paid,
                                       InvoiceStatusFilter::refunded, InvoiceStatusFilter::voided}) {
        if (invoiceStatusFilterKey(filter) == key) return filter;
    }
    return std::nullopt;
}

InvoiceListStatistics InvoiceListStatistics::of(const std::vector<PosInvoice>& invoices) {
    InvoiceListStatistics figures;
    figures.all = static_cast<int>(invoices.size());
    for (const PosInvoice& invoice : invoices) {
        // Each sale counts what it kept, as on the dashboard: a partly refunded one its net amount.
        figures.totalSalesFils = FilsArithmetic::checkedAdd(figures.totalSalesFils, invoice.netSaleFils());
        switch (invoice.status) {
        case PosInvoiceStatus::paid: ++figures.paid; break;
        case PosInvoiceStatus::refunded:
        case PosInvoiceStatus::partiallyRefunded: ++figures.refunded; break;
        case PosInvoiceStatus::voided: ++figures.voided; break;
        }
    }
    return figures;
}

void InvoiceListQuery::sortNewestFirst(std::vector<PosInvoice>& invoices) {
    std::stable_sort(invoices.begin(), invoices.end(),
                     [](const PosInvoice& a, const PosInvoice& b) { return a.createdAt > b.createdAt; });
}

QString InvoiceListQuery::cashierOf(const PosInvoice& invoice) {
    return invoice.cashierName ? *invoice.cashierName : invoice.cashierId;
}

QString InvoiceListQuery::searchTextOf(const PosInvoice& invoice) {
    const QStringList parts{invoice.shortNumber(),
                            invoice.invoiceNumber.value_or(QString()),
                            invoice.localOfflineUuid,
                            invoice.customerPhone.value_or(QString()),
                            invoice.customerName.value_or(QString()),
                            cashierOf(invoice)};
    // Digits compare as ASCII on both sides, whichever digits the record or the search used.
    return toAsciiDigits(parts.join(QLatin1Char(' ')).toLower());
}

QString InvoiceListQuery::normalizedSearch(const QString& typed) {
    return toAsciiDigits(typed.trimmed().toLower());
}

bool InvoiceListQuery::matchesStatus(const PosInvoice& invoice, InvoiceStatusFilter filter) {
    switch (filter) {
    case InvoiceStatusFilter::all: return true;
    case InvoiceStatusFilter::paid: return invoice.status == PosInvoiceStatus::paid;
    case InvoiceStatusFilter::refunded:
        return invoice.status == PosInvoiceStatus::refunded ||
               invoice.status == PosInvoiceStatus::partiallyRefunded;
    case InvoiceStatusFilter::voided: return invoice.status == PosInvoiceStatus::voided;
    }
    return true;
}

std::vector<PosInvoice>
InvoiceListQuery::filter(const std::vector<PosInvoice>& invoices, InvoiceStatusFilter status,
                         const QString& search,
                         const std::function<QString(const PosInvoice&)>& shownCashier) {
    const QString query = normalizedSearch(search);
    std::vector<PosInvoice> shown;
    for (const PosInvoice& invoice : invoices) {
        if (!matchesStatus(invoice, status)) continue;
        if (!query.isEmpty() && !searchTextOf(invoice).contains(query) &&
            !(shownCashier && normalizedSearch(shownCashier(invoice)).contains(query)))
            continue;
        shown.push_back(invoice);
    }
    return shown;
}

InvoicePage InvoiceListQuery::page(int requested, int shownCount) {
    InvoicePage page;
    const int shown = std::max(shownCount, 0);
    page.count = (shown + pageSize - 1) / pageSize;
    page.current = std::clamp(requested, 1, std::max(page.count, 1));
    page.first = std::min((page.current - 1) * pageSize, shown);
    page.end = std::min(page.current * pageSize, shown);
    return page;
}

bool InvoiceListQuery::replace(std::vector<PosInvoice>& invoices, const PosInvoice& changed) {
    for (PosInvoice& invoice : invoices) {
        if (invoice.localOfflineUuid == changed.localOfflineUuid) {
            invoice = changed;
            return true;
        }
    }
    return false;
}

InvoiceRowActions InvoiceRowActions::of(const PosInvoice& invoice, bool changingPayment, bool reprinting) {
    InvoiceRowActions actions;
    // A payment can change, or be given back, only while some of it is still the store's: not once
    // the sale is voided or wholly refunded.
    const bool moneyKept =
        invoice.status == PosInvoiceStatus::paid || invoice.status == PosInvoiceStatus::partiallyRefunded;
    actions.paymentMethod = moneyKept && !changingPayment;
    actions.paymentMethodBusy = changingPayment;
    actions.refund = moneyKept;
    actions.voidSale = invoice.status == PosInvoiceStatus::paid;
    actions.reprint = !reprinting;
    actions.reprintBusy = reprinting;
    return actions;
}

const QStringList& invoicePaymentMethodChoices() {
    static const QStringList choices = [] {
        QStringList codes;
        for (const StandardPaymentMethod& method : PaymentMethods::standard()) {
            if (method.changeChoice) codes << method.code;
        }
        return codes;
    }();
    return choices;
}

} // namespace tpos
