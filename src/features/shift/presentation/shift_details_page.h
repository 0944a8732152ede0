#pragma once

#include "core/utils/clock.h"
#include "core/utils/json.h"
#include "features/invoices/application/invoice_shown_names.h"
#include "features/invoices/models/pos_invoice.h"
#include "features/shift/models/shift_state.h"
#include "features/shift/presentation/shift_report_output.h"
#include "features/staff/models/employee.h"

#include <qcorotask.h>

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QHBoxLayout;
class QVBoxLayout;

namespace tpos {

class AppButton;
class PrinterService;
class ShiftRecords;
class ShiftTexts;
struct ShiftCloseReport;

// "/shift/details/:id": one shift recorded on this terminal, open or closed, with its figures
// computed from its invoices stored here, sales by payment method, and its invoices ten to a page
// (a tap opens the invoice's details). From the top bar the closing report is printed or shown as
// a PDF. Nothing here is sent to the server.
class ShiftDetailsPage : public QWidget {
    Q_OBJECT
public:
    struct Services {
        std::shared_ptr<ShiftRecords> records;
        std::shared_ptr<PrinterService> printers;
        ShiftReportOutput::ContextReader context;
        std::shared_ptr<const Clock> clock = std::make_shared<SystemClock>();
        // The staff records stored on this terminal, for names in the screen's language; without it
        // (or when it fails) the names show as the shift and its invoices stored them.
        std::function<QCoro::Task<std::vector<Employee>>()> staff;
    };

    ShiftDetailsPage(Services services, QString shiftId, QWidget* parent = nullptr);

    const QString& shiftId() const { return _shiftId; }
    bool isLoading() const { return _loading; }
    bool isPrinting() const { return _printing; }
    bool isPreviewing() const { return _previewing; }
    const std::optional<ShiftState>& shift() const { return _shift; }
    const std::vector<PosInvoice>& invoices() const { return _invoices; }
    int invoicePage() const { return _invoicePage; }
    // The closing report's map for the shown shift (it must have one).
    Json reportPayload() const;

    // Figure tiles per row by the summary card's inner width: 3 from 850, 2 from 520, else 1.
    static int figureColumns(int width);

    QCoro::Task<> reload();
    QCoro::Task<> printReport();
    QCoro::Task<> previewReport();

Q_SIGNALS:
    void loadFinished();
    void printFinished();
    void previewFinished();

private:
    void render();
    void refreshActions();
    QWidget* buildSummary(const ShiftTexts& texts, const ShiftCloseReport& report);
    QHBoxLayout* summaryTop(const ShiftTexts& texts, QWidget* summary);
    QWidget* summaryChips(const ShiftTexts& texts, QWidget* summary);
    QWidget* figureTiles(const ShiftTexts& texts, const ShiftCloseReport& report, QWidget* summary);
    QWidget* buildBreakdown(const ShiftTexts& texts, const ShiftCloseReport& report);
    QWidget* buildInvoices(const ShiftTexts& texts);
    void renderInvoices();
    QWidget* invoiceRow(const ShiftTexts& texts, const PosInvoice& invoice);
    // The staff records read at the last load and the register context as it is now.
    InvoiceShownNames shownNames() const;
    // The distinct cashier and register names of the shift's sales (voided ones left out), each in
    // the screen's language where the staff record or the register context has one.
    std::vector<QString> shownCashierNames(bool arabic) const;
    std::vector<QString> shownRegisterNames(const QString& languageCode) const;

    Services _s;
    QString _shiftId;
    ShiftReportOutput _output;
    std::optional<ShiftState> _shift;
    std::vector<PosInvoice> _invoices;
    std::vector<Employee> _staff;
    bool _loading = true;
    bool _reloadRunning = false;
    bool _printing = false;
    bool _previewing = false;
    std::optional<QString> _loadError;
    int _invoicePage = 0;

    QVBoxLayout* _bodyLayout = nullptr;
    QPointer<QWidget> _body;
    QPointer<QWidget> _invoiceRows;
    AppButton* _preview = nullptr;
    AppButton* _print = nullptr;
    AppButton* _refresh = nullptr;
};

} // namespace tpos
