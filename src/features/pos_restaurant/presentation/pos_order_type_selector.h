#pragma once

#include "core/money/fils_money.h"
#include "features/pos_restaurant/models/restaurant_pos_state.h"
#include "shared/ui/widgets/overlay_host.h"

#include <qcorotask.h>

#include <QFrame>
#include <functional>
#include <memory>
#include <optional>

class QAbstractButton;
class QBoxLayout;
class QHBoxLayout;
class QLineEdit;

namespace tpos {

class PosCustomerRepository;
class RestaurantTexts;

// The strip of the restaurant screen that says how the order is served: the dine-in, takeaway and
// delivery chips, and the pills of the chosen way (the table; the customer and phone). It keeps no
// state: it shows what it is given and reports every choice through its callbacks. A chip opens
// its follow-up once the new type is drawn: the table picker for dine-in, the customer details for
// delivery. From 720 wide the chips and pills share one row; below, the pills go under the chips.
class PosOrderTypeSelector : public QFrame {
    Q_OBJECT
public:
    static constexpr int oneRowWidth = 720;

    struct Callbacks {
        std::function<void(ServiceType)> serviceTypeChanged;
        std::function<void(const QString&)> tableNumberChanged;
        std::function<void(const QString&)> customerNameChanged;
        std::function<void(const QString&)> customerPhoneChanged;
        std::function<void(const QString&)> customerAddressChanged;
        std::function<void(const QString&)> customerCivilIdChanged;
        std::function<void(Fils)> deliveryFeeChanged;
    };

    PosOrderTypeSelector(std::shared_ptr<PosCustomerRepository> customers, Callbacks callbacks,
                         QWidget* parent = nullptr);

    // Shows these values (the screen calls it whenever the order's context changes).
    void setState(const RestaurantPosState& state);

    bool isOneRow() const { return _oneRow; }
    QAbstractButton* chip(ServiceType type) const;
    // The pills now shown, in order.
    QList<QAbstractButton*> pills() const;

    // A chip's tap: the new type at once, its follow-up after the frame.
    void chooseServiceType(ServiceType type);
    QCoro::Task<> showTablePicker();
    QCoro::Task<> showCustomerDialog(std::optional<ServiceType> selectedServiceType = std::nullopt);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuildPills();
    void relayout();

    std::shared_ptr<PosCustomerRepository> _customers;
    Callbacks _callbacks;
    RestaurantPosState _state;
    bool _oneRow = true;
    QBoxLayout* _layout = nullptr;
    QWidget* _chipsBox = nullptr;
    QWidget* _pillsBox = nullptr;
    QHBoxLayout* _pillsRow = nullptr;
    QAbstractButton* _chips[3] = {nullptr, nullptr, nullptr};
};

// The table picker: a table number typed in, or one of the tables 1 to 6, or Clear. Finishes with
// the chosen text (not yet trimmed); closing it any other way leaves the table as it was.
class TablePickerSheet : public BottomSheet {
    Q_OBJECT
public:
    TablePickerSheet(QWidget* context, const QString& currentTable);

    QLineEdit* manualField() const { return _manual; }
    QList<QAbstractButton*> tableChips() const { return _tables; }
    QAbstractButton* clearButton() const { return _clear; }
    QAbstractButton* confirmButton() const { return _confirm; }
    QAbstractButton* closeButton() const { return _close; }
    void closeWith(const QString& value);

private:
    QHBoxLayout* buildHeader(const RestaurantTexts& texts);
    QHBoxLayout* tableChips(const RestaurantTexts& texts, const QString& currentTable);
    QLineEdit* _manual = nullptr;
    QList<QAbstractButton*> _tables;
    QAbstractButton* _clear = nullptr;
    QAbstractButton* _confirm = nullptr;
    QAbstractButton* _close = nullptr;
};

} // namespace tpos
