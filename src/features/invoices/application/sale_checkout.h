#pragma once

#include "core/money/fils_money.h"
#include "core/utils/provider_container.h"
#include "features/invoices/application/sale_order_source.h"
#include "features/invoices/models/pos_invoice.h"
#include "features/invoices/models/sale_shift.h"
#include "features/payments/models/payment_allocation.h"
#include "features/payments/models/payment_capture.h"
#include "features/payments/models/pos_payment_method.h"
#include "features/register/models/pos_bootstrap.h"
#include "features/staff/models/employee.h"

#include <qcorotask.h>

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tpos {

class CardCharger;
class CartController;
class PosInvoiceController;
class PaidSaleFinisher;
class TerminalChargeRepository;

// What the cashier entered in the payment dialog, read once per confirmation.
struct TenderEntry {
    QStringList selected;                // method codes in selection order
    QHash<QString, QString> amountTexts; // per method code; read only when two or more are selected
    QString cashReceivedText;            // read only when cash alone is selected
    QString last4Text;
    QString noteText;
};

// How one confirmation ended, with the text to show in the dialog's language.
struct SaleCheckoutResult {
    enum class Kind {
        skipped, // another submission runs, or no register context: nothing happened
        refused, // the entry or the selling context is not ready: the dialog's error text
        failed,  // the sale was not saved: a red toast, the dialog stays open
        saved,   // the invoice is saved and the cart cleared: a green or orange toast, the dialog closes
    };
    Kind kind = Kind::skipped;
    QString message;
    bool followUp = false; // saved, but the post-sale step listed issues (orange)
    std::optional<PosInvoice> invoice;
    QStringList issues;
    // A failed run: the terminal charges approved for this cart that no saved invoice holds yet.
    std::vector<PosPayment> approvedCharges;
};

// The sale submission of the payment dialog, without the dialog: tender lines, every check the
// sale commit will make, the terminal charges one line after another, the commit, then the step
// after the commit that start-up runs too (PaidSaleFinisher: the sale's paper, the cleared cart,
// the acknowledged commit).
//
// Money is never charged for a sale the commit would refuse, and never twice: every charge is
// recorded (TerminalChargeRepository) before it is sent and again with its outcome, so confirming
// the same cart again reuses approved charges, asks the terminal again with the same key after an
// uncertain outcome, and makes a new charge after a decline or a cancel.
class SaleCheckout {
public:
    struct Services {
        std::shared_ptr<CartController> cart;
        std::shared_ptr<PosInvoiceController> invoices;
        std::shared_ptr<CardCharger> cards;
        std::shared_ptr<TerminalChargeRepository> charges;
        std::shared_ptr<PaidSaleFinisher> finisher;
        // The order's service, table and customer (the restaurant screen's controller).
        std::shared_ptr<SaleOrderSource> order;
        std::function<std::optional<PosBootstrap>()> registerContext;
        std::function<std::optional<Employee>()> activeEmployee;
        std::function<SaleShift()> shift;
    };

    explicit SaleCheckout(Services services);

    // The methods the dialog lists: the register context's active methods with a code, in stored
    // order, else the built-in cash, KNET and Visa.
    static std::vector<PosPaymentMethod> listedMethods(const std::optional<PosBootstrap>& context);
    // The tender lines of the entry, one per selected method; `arabic` picks the labels.
    static std::vector<PaymentAllocation> tenderLines(const std::vector<PosPaymentMethod>& methods,
                                                      const TenderEntry& entry, Fils total, bool arabic);
    // The dialog's text for a refused tender line (a PaymentValidationException's code, else the
    // error's text).
    static QString paymentError(const std::exception& error, const QString& languageCode);
    // Why the tender lines cannot be taken as they stand, in the language of `languageCode`; none
    // when they can. An empty amount in a split names its method, whose line it is about.
    struct TenderRefusal {
        QString code;   // the refusal's code ("split_total_mismatch", ...)
        QString method; // the method code of the line it is about, when it is about one
        QString message;
    };
    static std::optional<TenderRefusal> tenderRefusal(const std::vector<PaymentAllocation>& lines, Fils total,
                                                      const QString& languageCode);

    // One confirmation. `languageCode` ("ar" or another) picks every text of the result.
    QCoro::Task<SaleCheckoutResult> submit(TenderEntry entry, QString languageCode);
    // The same with tender lines made elsewhere (a split with change, as an old till recorded it).
    QCoro::Task<SaleCheckoutResult> submitLines(std::vector<PaymentAllocation> lines, QString languageCode);
    bool submitting() const { return _submitting; }

private:
    QCoro::Task<PaymentCapture> chargeLinkedLines(PaymentCapture capture, QString session, QString deviceId,
                                                  QString registerId);
    QCoro::Task<std::vector<PosPayment>> approvedWithoutInvoice(QString session);

    Services _services;
    bool _submitting = false;
};

// Defined by the composition root (app/), which reads the shift and the restaurant screen's order.
extern const Provider<SaleCheckout> saleCheckoutProvider;

} // namespace tpos
