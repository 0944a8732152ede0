#pragma once

#include "features/invoices/application/invoice_shown_names.h"
#include "features/invoices/models/pos_invoice.h"

#include <QWidget>

class QVBoxLayout;

namespace tpos {

class InvoiceDetailTexts;

// Everything stored about one invoice of this terminal, read-only: numbers, status and
// synchronisation, totals, store, register, cashier, shift and device, payment, a refund reason,
// the customer and the sold lines. It has no path of its own: a list pushes it over itself with
// `open` and its back button pops it again. It shows the invoice as it was when it was opened.
class InvoiceDetailPage : public QWidget {
    Q_OBJECT
public:
    // `names` gives the cashier and register in the screen's language; without it the stored names show.
    explicit InvoiceDetailPage(PosInvoice invoice, QWidget* parent = nullptr);
    InvoiceDetailPage(PosInvoice invoice, InvoiceShownNames names, QWidget* parent = nullptr);

    // Pushes the page for `invoice` over the page that holds `from`; false without a router.
    static bool open(QWidget* from, const PosInvoice& invoice, const InvoiceShownNames& names = {});

    // The invoice's short label (PosInvoice::shortNumber), which the list shows as well.
    static QString shortNumber(const PosInvoice& invoice);

    // Width breakpoints: totals tiles per row (4 from 520, else 2); detail card columns (4 from
    // 1100, 2 from 760, else 1); customer and lines side by side from 760.
    static int totalsPerRow(int width);
    static int detailColumns(int width);
    static bool customerBesideLines(int width);

    const PosInvoice& invoice() const { return _invoice; }

Q_SIGNALS:
    // The back button was pressed (the page pops itself when a router holds it).
    void backRequested();

private:
    QWidget* buildTopBar(const InvoiceDetailTexts& texts);
    QWidget* buildHero(const InvoiceDetailTexts& texts);
    QWidget* buildTotals(const InvoiceDetailTexts& texts);
    QWidget* buildDetailCards(const InvoiceDetailTexts& texts);
    QWidget* buildRefundReason(const InvoiceDetailTexts& texts);
    QWidget* buildCustomerAndLines(const InvoiceDetailTexts& texts);
    QWidget* buildItemsCard(const InvoiceDetailTexts& texts);
    QWidget* buildItemLine(const InvoiceDetailTexts& texts, const CartItem& item, QWidget* card);
    QVBoxLayout* itemNames(const InvoiceDetailTexts& texts, const CartItem& item, QWidget* row);
    QWidget* buildFullNumber(const InvoiceDetailTexts& texts);

    PosInvoice _invoice;
    InvoiceShownNames _names;
};

} // namespace tpos
