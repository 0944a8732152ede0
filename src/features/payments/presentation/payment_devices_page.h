#pragma once

#include "features/payments/models/payment_method_codes.h"
#include "shared/services/payments/payment_device_setup.h"
#include "shared/ui/widgets/app_dialog.h"

#include <qcorotask.h>

#include <QSet>
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

class QAbstractButton;
class QBoxLayout;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QVBoxLayout;

namespace tpos {

class AppLocalizations;
class PaymentDevicesTexts;

// "/settings/payment-devices": the card terminals (payment bridges) linked to this register. It lists
// the stored devices, scans the shop's network for candidates (through the injected address source:
// off unless switched on), adds, edits, tests and deletes devices. Each method a terminal takes (KNET,
// card) is served by one device at most. Nothing here reaches the server.
class PaymentDevicesPage : public QWidget {
    Q_OBJECT
public:
    struct Services {
        std::shared_ptr<PaymentDeviceService> devices;
        std::shared_ptr<PaymentDeviceDiscoveryService> discovery;
    };
    enum class LoadState { loading, loaded, failed };

    // `fromSidebar`: opened from the side navigation, so the top bar offers no back.
    PaymentDevicesPage(Services services, bool fromSidebar, QWidget* parent = nullptr);

    // Device cards per row for the width available: 3 from 1040, 2 from 680, else 1.
    static int columnsFor(int width);

    LoadState loadState() const { return _loadState; }
    const std::vector<PosPaymentDevice>& storedDevices() const { return _stored; }
    const std::vector<DiscoveredPaymentDevice>& foundDevices() const { return _found; }
    bool isScanning() const { return _scanning; }

    QCoro::Task<> reload();
    QCoro::Task<> scan();
    // Opens the dialog for a new, an edited or a found device and saves what it returns.
    QCoro::Task<> add(std::optional<PosPaymentDevice> existing, std::optional<DiscoveredPaymentDevice> found);
    QCoro::Task<> test(PosPaymentDevice device);
    QCoro::Task<> remove(PosPaymentDevice device);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuild();
    QWidget* headerCard();
    QWidget* foundDevicesCard(const PaymentDevicesTexts& texts);
    QWidget* emptyDevicesCard(const PaymentDevicesTexts& texts);
    QWidget* deviceCard(const PosPaymentDevice& device, int cardWidth);
    void start(const QString& what, std::function<QCoro::Task<>()> action);

    Services _s;
    PaymentDeviceSetup _setup;
    QVBoxLayout* _column = nullptr;
    LoadState _loadState = LoadState::loading;
    QString _loadError;
    std::vector<PosPaymentDevice> _stored;
    QSet<QString> _withAuthority; // devices that keep their own certificate authority
    std::vector<DiscoveredPaymentDevice> _found;
    bool _scanning = false;
    double _progress = 0;
    std::optional<QString> _scanError;
    int _builtColumns = 0;
    bool _builtWide = false;
};

// Asks before a bearer token goes out over plain HTTP; true when the person goes ahead (also when
// nothing would go out in clear).
QCoro::Task<bool> confirmTokenOverHttp(QWidget* context, PaymentDeviceDraft draft);

// The add/edit dialog of one device. Fields are checked when Test or Save is pressed. It offers the
// methods a terminal takes (PaymentMethods::terminalMethods: KNET and card).
class PaymentDeviceDialog : public AppDialog {
    Q_OBJECT
public:
    PaymentDeviceDialog(PaymentDeviceDraft initial, std::optional<QString> editedId, bool editing,
                        std::shared_ptr<PaymentDeviceSetup> setup, QWidget* context);

    PaymentDeviceDraft draft() const;
    // The field messages now shown, empty where a field is fine.
    QString nameError() const;
    QString hostError() const;
    QString portError() const;
    QString basePathError() const;
    QString authorityError() const;
    QString testMessage() const;
    bool isTesting() const { return _testing; }

    QLineEdit* nameField() const { return _name; }
    QLineEdit* hostField() const { return _host; }
    QComboBox* protocolField() const { return _protocol; }
    QLineEdit* portField() const { return _port; }
    QLineEdit* basePathField() const { return _basePath; }
    QLineEdit* tokenField() const { return _token; }
    QPlainTextEdit* authorityField() const { return _authority; }
    // The box of a method code, nullptr when the dialog does not offer it.
    QCheckBox* methodBox(const QString& code) const;
    QCheckBox* knetBox() const { return methodBox(PaymentMethodCode::knet); }
    QCheckBox* cardBox() const { return methodBox(PaymentMethodCode::card); }
    QAbstractButton* cancelButton() const { return _cancel; }
    QAbstractButton* testButton() const { return _test; }
    QAbstractButton* saveButton() const { return _save; }

    QCoro::Task<> runTest();
    QCoro::Task<> runSave();
    std::shared_ptr<std::optional<PaymentDeviceDraft>> resultHolder() const { return _result; }

private:
    void addLabelled(const QString& label, QWidget* field, QBoxLayout* into, Qt::Alignment start);
    QLineEdit* deviceLine(const QString& text, bool leftToRight);
    void addConnectionFields(const PaymentDevicesTexts& texts, const PaymentDeviceDraft& initial,
                             QVBoxLayout* content, Qt::Alignment start);
    void addAuthorityField(const PaymentDevicesTexts& texts, const PaymentDeviceDraft& initial,
                           QVBoxLayout* content, Qt::Alignment start);
    void addMethodChoice(const PaymentDevicesTexts& texts, const PaymentDeviceDraft& initial,
                         QVBoxLayout* content, Qt::Alignment start);
    void addButtons(const PaymentDevicesTexts& texts, const AppLocalizations& shared);
    bool validate();

    std::optional<QString> _editedId;
    std::shared_ptr<PaymentDeviceSetup> _setup;
    QLineEdit* _name = nullptr;
    QLineEdit* _host = nullptr;
    QComboBox* _protocol = nullptr;
    QLineEdit* _port = nullptr;
    QLineEdit* _basePath = nullptr;
    QLineEdit* _token = nullptr;
    QPlainTextEdit* _authority = nullptr;
    std::vector<std::pair<QString, QCheckBox*>> _methods; // in the order offered
    QLabel* _nameError = nullptr;
    QLabel* _hostError = nullptr;
    QLabel* _portError = nullptr;
    QLabel* _basePathError = nullptr;
    QLabel* _authorityError = nullptr;
    QLabel* _testMessage = nullptr;
    QAbstractButton* _cancel = nullptr;
    QAbstractButton* _test = nullptr;
    QAbstractButton* _save = nullptr;
    bool _testing = false;
    std::shared_ptr<std::optional<PaymentDeviceDraft>> _result =
        std::make_shared<std::optional<PaymentDeviceDraft>>();
};

} // namespace tpos
