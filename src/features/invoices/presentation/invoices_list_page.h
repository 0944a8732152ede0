#pragma once

#include "features/invoices/application/invoice_list_query.h"
#include "features/invoices/models/pos_invoice.h"
#include "features/invoices/presentation/invoice_rows_view.h"

#include <qcorotask.h>

#include <QSet>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QListView;
class QStackedWidget;

namespace tpos {

class AppButton;
class InvoiceFilterBar;
class InvoiceTexts;
class PosBootstrapController;
class PosInvoiceController;
class PrintRun;
struct LocalPrintJob;
class PrinterService;

// "/invoices": every invoice stored on this device, newest first, with the device's sales figures,
// a status filter, a free-text search and 20 invoices to a page (a table from 760 wide, cards
// below), each with its six actions (PDF, payment method, refund, void, reprint, details), and
// "Print stuck", which puts the automatic print jobs that are known not to have printed back into
// the queue. It works on this device's copy of the invoices only; changes go through the invoice
// controller, which queues them for the server.
class InvoicesListPage : public QWidget {
    Q_OBJECT
public:
    struct Services {
        std::function<QCoro::Task<std::vector<PosInvoice>>()> loadInvoices;
        std::shared_ptr<PosInvoiceController> invoices;
        std::shared_ptr<PosBootstrapController> context;
        std::shared_ptr<PrinterService> printers;
        std::shared_ptr<PrintRun> printRun;
        // The staff records stored on this terminal, for the cashiers' names in the screen's language;
        // without it (or when it fails) the names show as the sales stored them.
        std::function<QCoro::Task<std::vector<Employee>>()> staff;
        // Hands what a void, a refund or a payment change queued to the synchronisation at once,
        // as a sale is sent; may be empty (the next synchronisation takes it).
        std::function<void()> sendChanges;
        // Pushes the invoice's detail page over the list (no path of its own), with the names the
        // list shows.
        std::function<void(QWidget* list, const PosInvoice& invoice, const InvoiceShownNames& names)>
            openDetails;
    };

    // `source` "sidebar" keeps the side navigation and shows no back button; `search`, when not
    // blank, fills the search field after every load.
    InvoicesListPage(Services services, QString source, QString search, QWidget* parent = nullptr);
    ~InvoicesListPage() override;

    // State, for tests and the screenshots.
    bool isLoading() const { return _loading; }
    std::optional<QString> error() const { return _error; }
    const std::vector<PosInvoice>& allInvoices() const { return _all; }
    const std::vector<PosInvoice>& shownInvoices() const { return _shown; }
    InvoiceStatusFilter statusFilter() const { return _filter; }
    InvoicePage currentPage() const;
    QLineEdit* searchField() const;
    QListView* listView() const { return _list; }
    InvoiceRowDelegate* rowDelegate() const { return _delegate; }
    bool printStuckRunning() const { return _printStuckRunning; }
    // Where a row's control is on screen, in the list's viewport.
    QRect actionRect(int row, InvoiceAction action) const;

    QCoro::Task<> loadInvoices();
    void applyFilters();
    void setFilter(InvoiceStatusFilter filter);
    void goToPage(int page);
    void replaceInvoice(const PosInvoice& invoice);
    QCoro::Task<> printStuckInvoices();

    // The actions (run detached by the row controls).
    QCoro::Task<> openPdf(PosInvoice invoice);
    QCoro::Task<> editPaymentMethod(PosInvoice invoice);
    QCoro::Task<> performFullRefund(PosInvoice invoice);
    QCoro::Task<> performVoid(PosInvoice invoice);
    QCoro::Task<> reprintInvoice(PosInvoice invoice);
    void openDetails(const PosInvoice& invoice);

    // The refusal's text after the action's prefix: the message, else its code, else "Unknown error".
    static QString failureText(const std::exception& error, const QString& languageCode);
    // Stuck jobs that failed again named in the warning; the others are counted after them.
    static constexpr int maxNotPrintedLines = 3;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The cashiers' and register's names in the screen's language, from the staff records of the
    // last load and the register context as it is now.
    InvoiceShownNames shownNames() const;
    // The warning of returned jobs whose attempt failed again: a sale's warning for each, whatever
    // its kind (the printer, and whether it prints by itself once back or may have printed), the
    // first `maxNotPrintedLines` of them and then how many more.
    QString notPrintedWarning(const std::vector<LocalPrintJob>& jobs) const;
    void showState();
    // Table or cards for the list's width.
    void fitRowsToWidth();
    void showRows();
    void refreshBusyMarks();
    void runAction(int row, InvoiceAction action);
    QWidget* buildContent();
    void buildFilterBar(QWidget* content);
    void buildList(QWidget* listPane);
    void buildPagination(const InvoiceTexts& texts, QWidget* listPane);
    QWidget* buildStatistics();
    void updateStatistics();

    Services _s;
    QString _source;
    QString _searchParameter;
    std::vector<PosInvoice> _all;
    std::vector<Employee> _staff;
    std::vector<PosInvoice> _shown;
    InvoiceStatusFilter _filter = InvoiceStatusFilter::all;
    bool _loading = true;
    std::optional<QString> _error;
    bool _printStuckRunning = false;
    QSet<QString> _reprinting;
    QSet<QString> _changingPayment;
    QSet<QString> _generatingPdf;
    int _requestedPage = 1;

    QAbstractButton* _refresh = nullptr;
    QStackedWidget* _states = nullptr;
    QWidget* _content = nullptr;
    QWidget* _statusView = nullptr;
    QList<QLabel*> _statValues;
    InvoiceFilterBar* _filterBar = nullptr;
    QLabel* _countBadge = nullptr;
    QStackedWidget* _listArea = nullptr;
    QWidget* _tableHeader = nullptr;
    QListView* _list = nullptr;
    InvoiceRowsModel* _model = nullptr;
    InvoiceRowDelegate* _delegate = nullptr;
    QWidget* _pagination = nullptr;
    QAbstractButton* _previous = nullptr;
    QAbstractButton* _next = nullptr;
    QLabel* _pageLabel = nullptr;
};

} // namespace tpos
