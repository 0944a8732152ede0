#pragma once

#include "core/utils/state_notifier.h"
#include "features/invoices/application/pos_invoice_controller.h"

#include <qcorotask.h>

#include <QByteArray>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QAbstractButton;
class QScrollArea;
class QVBoxLayout;

namespace tpos {

class AppSpinner;
class PosBootstrapController;
class PrinterService;

// "/receipt": the invoice of the latest sale (or void, refund, payment change) of this run as an
// on-screen receipt, centred and at most 520 wide in a body that scrolls, with a PDF preview in the
// top bar. It keeps no state of its own: it is redrawn whenever the invoice or the register
// context changes. Before any invoice it shows only the loading indicator.
class ReceiptPage : public QWidget {
    Q_OBJECT
public:
    struct Services {
        // The invoice of the latest sale, void, refund or payment change (the invoice controller).
        std::shared_ptr<StateNotifier<PosInvoiceState>> invoices;
        std::shared_ptr<PosBootstrapController> context;
        std::shared_ptr<PrinterService> printers;
        // The store logo's bytes for an address (the receipts' logo cache); none when it cannot be had.
        std::function<QCoro::Task<std::optional<QByteArray>>(QString url)> logo;
    };

    static constexpr int maxCardWidth = 520;

    explicit ReceiptPage(Services services, QWidget* parent = nullptr);

    std::optional<PosInvoice> invoice() const;
    QAbstractButton* pdfButton() const { return _pdfButton; }
    bool pdfBusy() const { return _pdfBusy; }
    QScrollArea* scrollArea() const { return _scroll; }

    // The PDF button's press: makes the PDF once and shows it until its preview is closed; a press
    // while busy does nothing.
    QCoro::Task<> openPdf();

private:
    void rebuild();
    void setPdfBusy(bool busy);
    QCoro::Task<> loadLogo(QString url);

    Services _s;
    QScrollArea* _scroll = nullptr;
    QWidget* _pdfAction = nullptr;
    QAbstractButton* _pdfButton = nullptr;
    AppSpinner* _pdfSpinner = nullptr;
    QPointer<class InvoicePreview> _card;
    bool _pdfBusy = false;
};

} // namespace tpos
