#pragma once

#include "core/money/fils_money.h"
#include "features/customers/models/pos_customer.h"
#include "features/pos_restaurant/models/restaurant_pos_state.h"
#include "shared/ui/widgets/app_dialog.h"

#include <qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

class QAbstractButton;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QVBoxLayout;

namespace tpos {

class PosCustomerRepository;
class RestaurantTexts;

// What the customer details dialog hands back on Save. The civil id is always empty: the dialog
// does not ask for it.
struct CustomerDetails {
    QString name;
    QString phone;
    QString address;
    QString civilId;
    Fils deliveryFeeFils = 0;
};

// The customer of a restaurant order: name, phone, address and its label, and for delivery the
// fee. Saved customers are offered as chips and found again by phone as it is typed (with or
// without the country code, in any digits). Save stores the customer in the customer book (which
// queues it for the server) and closes with the details; the dialog stays open with a message for
// a missing phone or delivery address or a fee that is not an amount.
class CustomerInfoDialog : public AppDialog {
    Q_OBJECT
public:
    struct Input {
        ServiceType serviceType = ServiceType::delivery;
        QString name;
        QString phone;
        QString address;
        Fils deliveryFeeFils = 0;
    };

    CustomerInfoDialog(QWidget* context, std::shared_ptr<PosCustomerRepository> customers, Input input);

    // Reads the saved customers and preselects the one with the given phone (no field changes).
    QCoro::Task<> loadCustomers();
    // What typing in the phone field runs.
    QCoro::Task<> matchCustomerByPhone(QString text);
    void selectCustomer(const PosCustomer& customer);
    void selectAddress(const PosCustomerAddress& address);
    // Tapping the fee field: a zero fee is emptied for typing, any other text selected.
    void prepareDeliveryFeeForTyping();
    QCoro::Task<> openDeliveryKeypad();
    QCoro::Task<> openKeyboard(QLineEdit* field, QString title, bool digitsOnly);
    // The Save button.
    QCoro::Task<> save();

    const std::optional<CustomerDetails>& saved() const { return _saved; }
    const std::vector<PosCustomer>& savedCustomers() const { return _customers; }
    const std::optional<PosCustomer>& selectedCustomer() const { return _selected; }
    QString errorText() const;
    QLineEdit* nameField() const { return _name; }
    QLineEdit* phoneField() const { return _phone; }
    QLineEdit* addressLabelField() const { return _addressLabel; }
    QLineEdit* addressField() const { return _address; }
    QLineEdit* deliveryFeeField() const { return _fee; } // null unless delivery
    QList<QAbstractButton*> customerChips() const;
    QList<QAbstractButton*> addressChips() const;
    QAbstractButton* saveButton() const { return _saveButton; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* chipChoices(const QString& caption, QHBoxLayout** row);
    void addDeliveryFeeField(const RestaurantTexts& texts);
    void addButtons(const RestaurantTexts& texts);
    void focusFirstEmptyField();
    QLineEdit* addField(const QString& label, const QString& keyboardTitle, bool leftToRight,
                        bool digitsOnly);
    void rebuildCustomerChips();
    void rebuildAddressChips();
    void setError(const QString& text, QWidget* field = nullptr);

    std::shared_ptr<PosCustomerRepository> _repository;
    Input _input;
    std::vector<PosCustomer> _customers;
    std::optional<PosCustomer> _selected;
    std::optional<CustomerDetails> _saved;
    bool _keyboardTyping = false;
    bool _saving = false;

    QVBoxLayout* _column = nullptr;
    QWidget* _customersBox = nullptr;
    QHBoxLayout* _customerRow = nullptr;
    QWidget* _addressesBox = nullptr;
    QLayout* _addressRow = nullptr;
    QLineEdit* _name = nullptr;
    QLineEdit* _phone = nullptr;
    QLineEdit* _addressLabel = nullptr;
    QLineEdit* _address = nullptr;
    QLineEdit* _fee = nullptr;
    QAbstractButton* _saveButton = nullptr;
};

// Opens the dialog over `context` and completes with the saved details, or none when it was
// closed without saving.
QCoro::Task<std::optional<CustomerDetails>>
showCustomerInfoDialog(QWidget* context, std::shared_ptr<PosCustomerRepository> customers,
                       CustomerInfoDialog::Input input);

} // namespace tpos
