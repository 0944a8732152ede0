#pragma once

#include "core/utils/state_notifier.h"
#include "features/invoices/application/payment_entry.h"
#include "features/invoices/application/sale_checkout.h"
#include "features/payments/models/pos_payment_device.h"
#include "features/register/models/pos_bootstrap.h"
#include "shared/ui/widgets/app_dialog.h"

#include <qcorotask.h>

#include <QHash>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QAbstractButton;
class QFrame;
class QLabel;
class QLineEdit;
class QProgressBar;
class QVBoxLayout;

namespace tpos {

class AppLocalizations;
class CartController;
class PaymentDeviceService;
class PaymentTexts;
class PosPaymentMethodRepository;
class SaleCheckout;

// Takes payment for the current cart: the amount due, one method for the whole amount or a split
// over several, the optional card details, the linked terminals, a new method on the spot, and the
// confirmation that runs the sale checkout. It closes itself after a saved sale. While a sale is
// being submitted neither its buttons nor a tap outside close it.
class PaymentDialog : public AppDialog {
    Q_OBJECT
public:
    struct Services {
        std::shared_ptr<SaleCheckout> checkout;
        std::shared_ptr<CartController> cart;
        std::function<std::optional<PosBootstrap>()> registerContext;
        // Announces a new register context (a new catalogue); may be none.
        std::shared_ptr<StateNotifierBase> registerContextChanges;
        std::shared_ptr<PaymentDeviceService> devices;
        std::shared_ptr<PosPaymentMethodRepository> methods;
    };

    PaymentDialog(QWidget* context, Services services, bool dismissibleByTapOutside = true);

    const PaymentEntry& entry() const { return _entry; }
    // A tap on a method's tile.
    void toggleMethod(const QString& code);
    QCoro::Task<> submit();
    QCoro::Task<> addPaymentMethod();
    bool isSubmitting() const { return _submitting; }
    bool isAddingMethod() const { return _addingMethod; }

    QAbstractButton* methodTile(const QString& code) const { return _tiles.value(code); }
    QLineEdit* amountField(const QString& code) const { return _amountFields.value(code); }
    QLineEdit* cashField() const { return _cashField; }
    QLineEdit* last4Field() const { return _last4; }
    QLineEdit* noteField() const { return _note; }
    QAbstractButton* confirmButton() const { return _confirm; }
    QAbstractButton* cancelButton() const { return _cancel; }
    QAbstractButton* addMethodButton() const { return _addMethod; }
    // What the allocation box shows ("Full amount allocated 0.000 KWD"), empty while hidden.
    QString balanceText() const;
    QString errorText() const { return _entry.error; }
    QString linkedDevicesText() const;
    bool showsCashField() const;
    bool showsCardDetails() const;

private:
    // The dialog's parts, top to bottom.
    void addAddMethodButton(const PaymentTexts& own);
    QFrame* amountDueBand(const AppLocalizations& texts, QWidget* body);
    QWidget* cashSection(const AppLocalizations& texts, const PaymentTexts& own, QWidget* body);
    QWidget* splitSection(QWidget* body);
    QWidget* cardSection(const AppLocalizations& texts, QWidget* body);
    void addButtons(const AppLocalizations& texts, const PaymentTexts& own, bool restaurant);

    QCoro::Task<> loadDevices();
    void rebuildTiles();
    void refresh();
    // The parts refresh() keeps in step with the entry.
    void refreshSplit(Fils due);
    QWidget* amountRow(const PosPaymentMethod& method);
    void refreshBalance(Fils due);
    void refreshLinkedDevices();
    void refreshRefusal();
    void showError(const QString& text);
    // What the tender lines of the entry as it stands would be refused for, if anything.
    std::optional<SaleCheckout::TenderRefusal> currentTenderRefusal() const;
    // The field the shown refusal is about, if it is about one.
    QWidget* refusedField() const;
    Fils total() const;
    bool arabic() const;

    Services _services;
    bool _dismissible;
    PaymentEntry _entry;
    bool _submitting = false;
    bool _addingMethod = false;
    std::optional<std::vector<PosPaymentDevice>> _devices; // none while loading or after a failure
    bool _devicesLoading = true;

    QLabel* _total = nullptr;
    QWidget* _tileArea = nullptr;
    QHash<QString, QAbstractButton*> _tiles;
    QWidget* _cashSection = nullptr;
    QLineEdit* _cashField = nullptr;
    QWidget* _splitSection = nullptr;
    QVBoxLayout* _splitFields = nullptr;
    QHash<QString, QWidget*> _amountRows;
    QHash<QString, QLineEdit*> _amountFields;
    QLabel* _balance = nullptr;
    QWidget* _cardSection = nullptr;
    QProgressBar* _devicesProgress = nullptr;
    QLabel* _linked = nullptr;
    QLineEdit* _last4 = nullptr;
    QLineEdit* _note = nullptr;
    QAbstractButton* _addMethod = nullptr;
    QAbstractButton* _confirm = nullptr;
    QAbstractButton* _cancel = nullptr;
    QString _confirmLabel;
    QString _shownError;
    // The shown refusal is about the entry (an amount, the last four digits) and goes with its cause.
    bool _refusalFollowsEntry = false;
    QString _refusedCode;
    QString _refusedMethod;
};

// Opens the payment dialog over `context` and completes when it has closed.
QCoro::Task<> showPaymentDialog(QWidget* context, PaymentDialog::Services services,
                                bool dismissibleByTapOutside = true);

} // namespace tpos
