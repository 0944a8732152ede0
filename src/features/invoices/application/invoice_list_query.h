#pragma once

#include "core/money/fils_money.h"
#include "features/invoices/models/pos_invoice.h"

#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace tpos {

// The status chips of the invoice list.
enum class InvoiceStatusFilter { all, paid, refunded, voided };

// The key a chip stands for ("all", "paid", "refunded", "voided") and back; an unknown key is none.
QString invoiceStatusFilterKey(InvoiceStatusFilter filter);
std::optional<InvoiceStatusFilter> invoiceStatusFilterFromKey(const QString& key);

// The figures above the invoice list, always over every stored invoice: total sales counts each
// sale's net amount (PosInvoice::netSaleFils, as the dashboard does); partly refunded sales count
// as refunded. A total that leaves the range of fils has none: it shows the dash, as the dashboard's.
struct InvoiceListStatistics {
    std::optional<Fils> totalSalesFils = 0;
    int paid = 0;
    int refunded = 0;
    int voided = 0;
    int all = 0;

    static InvoiceListStatistics of(const std::vector<PosInvoice>& invoices);
    friend bool operator==(const InvoiceListStatistics&, const InvoiceListStatistics&) = default;
};

// One page of the shown invoices: the page actually shown (the requested one clamped to
// 1..max(count, 1)), the number of pages (0 when nothing is shown) and the rows [first, end).
struct InvoicePage {
    int current = 1;
    int count = 0;
    int first = 0;
    int end = 0;

    bool hasPrevious() const { return current >= 2; }
    bool hasNext() const { return current < count; }
    // The pagination bar shows from two pages on.
    bool showsBar() const { return count >= 2; }
    friend bool operator==(const InvoicePage&, const InvoicePage&) = default;
};

// What the invoice list shows of the invoices stored on this device: newest first, narrowed by a
// status chip and a free-text search, 20 to a page. Works on values only; the page loads them.
class InvoiceListQuery {
public:
    static constexpr int pageSize = 20;

    // Newest first; invoices of the same time keep their stored order.
    static void sortNewestFirst(std::vector<PosInvoice>& invoices);

    // What a search is matched against, lower-cased: the short number, the invoice number, the local
    // id, the customer's phone and name, and the cashier's name (else the cashier id).
    static QString searchTextOf(const PosInvoice& invoice);
    // The search as typed, trimmed and lower-cased, with Arabic-Indic digits as ASCII digits.
    static QString normalizedSearch(const QString& typed);
    static bool matchesStatus(const PosInvoice& invoice, InvoiceStatusFilter filter);
    // `search` as typed; an empty search lets every invoice through. `shownCashier`, when given, is the
    // cashier's name as the row shows it (in the screen's language), matched as well as the stored one.
    static std::vector<PosInvoice> filter(const std::vector<PosInvoice>& invoices, InvoiceStatusFilter status,
                                          const QString& search,
                                          const std::function<QString(const PosInvoice&)>& shownCashier = {});

    static InvoicePage page(int requested, int shownCount);

    // The amount still on the invoice: total minus refunded.
    static Fils netFils(const PosInvoice& invoice) { return invoice.totalFils - invoice.refundedAmountFils; }
    // The cashier's name, else the cashier id.
    static QString cashierOf(const PosInvoice& invoice);

    // Puts `changed` in place of the invoice with the same local id; false (and nothing added)
    // when there is none.
    static bool replace(std::vector<PosInvoice>& invoices, const PosInvoice& changed);
};

// The six actions each row of the invoice list offers, by the invoice's status and the list's busy
// marks. The PDF and the details are always offered.
struct InvoiceRowActions {
    bool paymentMethod = false;
    bool paymentMethodBusy = false;
    bool refund = false;
    bool voidSale = false;
    bool reprint = false;
    bool reprintBusy = false;

    static InvoiceRowActions of(const PosInvoice& invoice, bool changingPayment, bool reprinting);
    friend bool operator==(const InvoiceRowActions&, const InvoiceRowActions&) = default;
};

// The payment methods an invoice can be changed to, in the order the dialog lists them.
const QStringList& invoicePaymentMethodChoices();

} // namespace tpos
