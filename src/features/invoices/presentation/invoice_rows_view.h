#pragma once

#include "features/invoices/application/invoice_list_query.h"
#include "features/invoices/application/invoice_shown_names.h"
#include "features/invoices/models/pos_invoice.h"

#include <QAbstractListModel>
#include <QColor>
#include <QSet>
#include <QStyledItemDelegate>
#include <vector>

namespace tpos {

// The six controls of an invoice row, in their order on the row.
enum class InvoiceAction { pdf, paymentMethod, refund, voidSale, reprint, details };
inline constexpr InvoiceAction kInvoiceActions[] = {InvoiceAction::pdf,     InvoiceAction::paymentMethod,
                                                    InvoiceAction::refund,  InvoiceAction::voidSale,
                                                    InvoiceAction::reprint, InvoiceAction::details};

// Labels and colours of the invoice list, in one language.
struct InvoiceListStyle {
    QString label;
    QColor color;

    static InvoiceListStyle status(PosInvoiceStatus status, const QString& languageCode);
    // The payment badge: a method's name (PaymentMethods) in the colour of its code: cash, KNET and
    // card in their own, any other orange.
    static InvoiceListStyle payment(const QString& code, const QString& languageCode);
    // The invoice's method by name (PosInvoice::paymentMethodName), then " • " and the manual last
    // four digits when there are any.
    static QString paymentBadgeText(const PosInvoice& invoice, const QString& languageCode);
    static QColor actionColor(InvoiceAction action);
    static QString actionTooltip(InvoiceAction action, const QString& languageCode);
};

// The rows of the list's current page. What each row offers depends on the list's busy marks,
// which the model holds too.
class InvoiceRowsModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    void setRows(std::vector<PosInvoice> rows);
    void setBusy(QSet<QString> changingPayment, QSet<QString> reprinting, QSet<QString> generatingPdf);
    // The names the rows show for their cashiers, in the screen's language.
    void setNames(InvoiceShownNames names, bool arabic);
    const PosInvoice& invoiceAt(int row) const { return _rows.at(static_cast<std::size_t>(row)); }
    // The row's cashier as it shows: the staff record's name in the screen's language, else the
    // stored name, else the cashier id.
    QString cashierAt(int row) const { return _names.cashier(invoiceAt(row), _arabic); }
    InvoiceRowActions actionsAt(int row) const;
    bool pdfBusy(int row) const;
    // Whether the control has a handler (is offered) on the row.
    bool offers(int row, InvoiceAction action) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    std::vector<PosInvoice> _rows;
    InvoiceShownNames _names;
    bool _arabic = false;
    QSet<QString> _changingPayment;
    QSet<QString> _reprinting;
    QSet<QString> _generatingPdf;
};

// Draws the rows: a table row from 760 wide, a card below that. Every row carries the six action
// controls (44 x 44 each); a tap on an offered control reports it, a tap elsewhere on the row
// asks for the details.
class InvoiceRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int breakpoint = 760;
    static constexpr int tableRowHeight = 60;
    static constexpr int cardHeight = 184;
    static constexpr int cardGap = 8;
    static constexpr int actionSize = 44;
    // Fixed column widths of the table: number, payment, status, net, actions.
    static constexpr int numberWidth = 110;
    static constexpr int paymentWidth = 130;
    static constexpr int statusWidth = 124;
    static constexpr int netWidth = 124;
    static constexpr int actionsWidth = 6 * actionSize;

    explicit InvoiceRowDelegate(QObject* parent = nullptr) : QStyledItemDelegate(parent) {}

    void setWide(bool wide) { _wide = wide; }
    // The width every row takes (the list's viewport).
    void setRowWidth(int width) { _rowWidth = width; }
    bool isWide() const { return _wide; }

    // Where a row's control lies for a row drawn in `rowRect`.
    QRect actionRect(const QRect& rowRect, InvoiceAction action, Qt::LayoutDirection direction) const;
    // The table's column rectangles (number, date, cashier, payment, status, net, actions) within `area`,
    // mirrored for right to left. Shared with the table header.
    static QList<QRect> tableColumns(const QRect& area, Qt::LayoutDirection direction);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

Q_SIGNALS:
    void actionTriggered(int row, tpos::InvoiceAction action);

private:
    void paintTableRow(QPainter* painter, const QStyleOptionViewItem& option, const InvoiceRowsModel& model,
                       int row) const;
    void paintCard(QPainter* painter, const QStyleOptionViewItem& option, const InvoiceRowsModel& model,
                   int row) const;
    void paintActions(QPainter* painter, const QStyleOptionViewItem& option, const InvoiceRowsModel& model,
                      int row) const;
    QRect actionsArea(const QRect& rowRect, Qt::LayoutDirection direction) const;

    bool _wide = true;
    int _rowWidth = 0;
};

} // namespace tpos
