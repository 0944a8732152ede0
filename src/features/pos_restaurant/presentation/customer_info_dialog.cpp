#include "features/pos_restaurant/presentation/customer_info_dialog.h"

#include "core/utils/detached_task.h"
#include "features/customers/data/pos_customer_repository.h"
#include "features/pos_restaurant/application/delivery_fee_input.h"
#include "features/pos_restaurant/presentation/restaurant_texts.h"
#include "shared/ui/router/page_guard.h"
#include "shared/ui/theme/app_theme.h"
#include "shared/ui/widgets/app_icons.h"
#include "shared/ui/widgets/numeric_keyboard.h"
#include "shared/ui/widgets/page_parts.h"
#include "shared/ui/widgets/virtual_text_keyboard.h"
#include "shared/ui/widgets/widget_language.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScroller>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace tpos {

namespace {

QPushButton* chip(const QString& text, bool selected, QWidget* parent, const QIcon& icon = {}) {
    QPushButton* button = PageParts::chip(text, parent, icon);
    button->setObjectName(QStringLiteral("CustomerChip"));
    button->setCheckable(true);
    button->setChecked(selected);
    return button;
}

// A strip of chips that scrolls sideways.
QWidget* chipStrip(QWidget* parent, QHBoxLayout** row) {
    auto* scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFixedHeight(56);
    // The dialog's white shows through behind the chips.
    AppTheme::setSurface(scroll, AppTheme::Surface::transparent);
    QScroller::grabGesture(scroll->viewport(), QScroller::LeftMouseButtonGesture);
    auto* body = new QWidget(scroll);
    *row = new QHBoxLayout(body);
    (*row)->setContentsMargins(0, 0, 0, 0);
    (*row)->setSpacing(6);
    scroll->setWidget(body);
    return scroll;
}

} // namespace

CustomerInfoDialog::CustomerInfoDialog(QWidget* context, std::shared_ptr<PosCustomerRepository> customers,
                                       Input input)
    : AppDialog(RestaurantTexts(context).customerDetails(), context), _repository(std::move(customers)),
      _input(std::move(input)) {
    setObjectName(QStringLiteral("CustomerInfoDialog"));
    setMaximumWidth(540);
    const RestaurantTexts texts(context);

    // Header: the person icon before the title, a close button after it.
    addHeaderIconAndClose(AppIcons::glyph(AppGlyph::people, AppTheme::color(AppTheme::Tone::primary)),
                          texts.common().close())
        ->setObjectName(QStringLiteral("CustomerDialogClose"));

    // The form scrolls when the window is shorter than it.
    QVBoxLayout* column = nullptr;
    QScrollArea* scroll = PageParts::scrollingColumn(this, &column, 0, 10);
    scroll->setMinimumWidth(460);
    _column = column;
    contentLayout()->addWidget(scroll);
    if (QWidget* window = context ? context->window() : nullptr)
        scroll->setMaximumHeight(std::max(240, window->height() - 200));

    _customersBox = chipChoices(texts.savedCustomers(), &_customerRow);
    column->addWidget(_customersBox);

    _name = addField(texts.customerName(), texts.customerName(), false, false);
    _name->setObjectName(QStringLiteral("customer-name-field"));
    _name->setText(_input.name);
    _phone = addField(texts.phoneNumber(), texts.phoneNumber(), true, true);
    _phone->setObjectName(QStringLiteral("customer-phone-field"));
    _phone->setText(_input.phone);
    _phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    connect(_phone, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (_keyboardTyping) return; // the on-screen keyboard's typing does not look customers up
        const PageGuard guard(this);
        runDetached(QStringLiteral("customer.matchPhone"), [this, guard, text]() -> QCoro::Task<> {
            if (guard) co_await matchCustomerByPhone(text);
        });
    });

    QHBoxLayout* addressRow = nullptr;
    _addressesBox = chipChoices(texts.chooseSavedAddress(), &addressRow);
    _addressRow = addressRow;
    column->addWidget(_addressesBox);

    _addressLabel = addField(texts.addressLabelField(), texts.addressLabel(), false, false);
    _addressLabel->setObjectName(QStringLiteral("customer-address-label-field"));
    _address = addField(texts.address(), texts.address(), false, false);
    _address->setObjectName(QStringLiteral("customer-address-field"));
    _address->setText(_input.address);

    if (_input.serviceType == ServiceType::delivery) addDeliveryFeeField(texts);

    column->addStretch(1);

    addButtons(texts);

    const PageGuard guard(this);
    runDetached(QStringLiteral("customer.load"), [this, guard]() -> QCoro::Task<> {
        if (guard) co_await loadCustomers();
    });
    focusFirstEmptyField();
}

// A caption over a strip of chips to choose from, hidden until there is something to choose.
QWidget* CustomerInfoDialog::chipChoices(const QString& caption, QHBoxLayout** row) {
    auto* box = new QWidget(this);
    auto* boxColumn = new QVBoxLayout(box);
    boxColumn->setContentsMargins(0, 0, 0, 0);
    boxColumn->setSpacing(4);
    auto* label = new QLabel(caption, box);
    AppTheme::setTone(label, AppTheme::Tone::secondary);
    AppTheme::setWeight(label, AppTheme::Weight::bold);
    boxColumn->addWidget(label);
    boxColumn->addWidget(chipStrip(box, row));
    box->hide();
    return box;
}

void CustomerInfoDialog::addDeliveryFeeField(const RestaurantTexts& texts) {
    _fee = addField(texts.deliveryFeeField(), QString(), true, false);
    _fee->setObjectName(QStringLiteral("delivery-fee-field"));
    _fee->setPlaceholderText(QStringLiteral("0.000"));
    _fee->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    _fee->setMaxLength(FilsMoney::amountTextMaxLength);
    if (_input.deliveryFeeFils > 0) _fee->setText(FilsMoney::formatKwdValue(_input.deliveryFeeFils));
    // Only digits (any script), point and comma stay; the rest of what is typed or pasted goes.
    connect(_fee, &QLineEdit::textEdited, this, [this](const QString& text) {
        const QString kept = DeliveryFeeInput::typed(text);
        if (kept == text) return;
        const int cursor = std::max(0, _fee->cursorPosition() - static_cast<int>(text.size() - kept.size()));
        _fee->setText(kept);
        _fee->setCursorPosition(std::min(cursor, static_cast<int>(kept.size())));
    });
    connect(_fee, &QLineEdit::returnPressed, _fee, [this] { _fee->clearFocus(); });
    _fee->installEventFilter(this);
}

void CustomerInfoDialog::addButtons(const RestaurantTexts& texts) {
    QPushButton* cancel = addAction(texts.common().cancel(), QStringLiteral("text"));
    connect(cancel, &QPushButton::clicked, this, [this] { done(Rejected); });
    QPushButton* saveAction = addAction(texts.common().save());
    saveAction->setIcon(AppIcons::glyph(AppGlyph::check, Qt::white));
    _saveButton = saveAction;
    connect(saveAction, &QPushButton::clicked, this, [this] {
        const PageGuard guard(this);
        runDetached(QStringLiteral("customer.save"), [this, guard]() -> QCoro::Task<> {
            if (guard) co_await save();
        });
    });
}

// Once the dialog is drawn, the first empty field of the details takes the focus; with every detail
// given, the fee is ready to be typed over.
void CustomerInfoDialog::focusFirstEmptyField() {
    QTimer::singleShot(0, this, [this] {
        for (QLineEdit* field : {_name, _phone, _address}) {
            if (field->text().trimmed().isEmpty()) {
                field->setFocus(Qt::OtherFocusReason);
                return;
            }
        }
        if (_fee) {
            _fee->setFocus(Qt::OtherFocusReason);
            _fee->selectAll();
        }
    });
}

QLineEdit* CustomerInfoDialog::addField(const QString& label, const QString& keyboardTitle, bool leftToRight,
                                        bool digitsOnly) {
    auto* caption = new QLabel(label, this);
    AppTheme::setWeight(caption, AppTheme::Weight::bold);
    AppTheme::setTone(caption, AppTheme::Tone::strong);
    _column->addWidget(caption);
    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    auto* field = new QLineEdit(this);
    field->setMinimumHeight(46);
    if (leftToRight) field->setLayoutDirection(Qt::LeftToRight);
    row->addWidget(field, 1);
    auto* keys = new QToolButton(this);
    keys->setObjectName(QStringLiteral("FieldKeyboardButton"));
    keys->setFixedSize(46, 46);
    keys->setFocusPolicy(Qt::NoFocus);
    keys->setIcon(AppIcons::glyph(AppGlyph::handheld, AppTheme::color(AppTheme::Tone::primary)));
    const RestaurantTexts texts(this);
    const bool fee = keyboardTitle.isEmpty();
    keys->setToolTip(fee ? texts.openNumericKeypad() : texts.openKeyboard());
    AppTheme::setShape(keys, AppTheme::Shape::flatButton);
    connect(keys, &QToolButton::clicked, this, [this, field, keyboardTitle, digitsOnly, fee] {
        const PageGuard guard(this);
        runDetached(QStringLiteral("customer.keyboard"),
                    [this, guard, field, keyboardTitle, digitsOnly, fee]() -> QCoro::Task<> {
                        if (!guard) co_return;
                        if (fee)
                            co_await openDeliveryKeypad();
                        else
                            co_await openKeyboard(field, keyboardTitle, digitsOnly);
                    });
    });
    row->addWidget(keys);
    _column->addLayout(row);
    return field;
}

QCoro::Task<> CustomerInfoDialog::loadCustomers() {
    const PageGuard guard(this);
    std::shared_ptr<PosCustomerRepository> repository = _repository;
    std::vector<PosCustomer> customers;
    try {
        customers = co_await repository->all();
    } catch (const std::exception&) {
        co_return; // no saved customers to offer; typing still works
    }
    if (!guard) co_return;
    _customers = std::move(customers);
    const QString wanted = PosCustomer::normalizePhone(_input.phone);
    _selected.reset();
    if (!wanted.isEmpty()) {
        for (const PosCustomer& customer : _customers) {
            if (PosCustomer::normalizePhone(customer.phone) == wanted) {
                _selected = customer;
                break;
            }
        }
    }
    rebuildCustomerChips();
    rebuildAddressChips();
}

QCoro::Task<> CustomerInfoDialog::matchCustomerByPhone(QString text) {
    if (PosCustomer::normalizePhone(text).isEmpty()) co_return;
    const QString key = PosCustomer::phoneSearchKey(text);
    for (const PosCustomer& customer : _customers) {
        if (PosCustomer::phoneSearchKey(customer.phone) == key) {
            selectCustomer(customer);
            co_return;
        }
    }
    const PageGuard guard(this);
    std::shared_ptr<PosCustomerRepository> repository = _repository;
    std::optional<PosCustomer> found;
    try {
        found = co_await repository->findByPhone(text);
    } catch (const std::exception&) {
        co_return;
    }
    if (guard && found) selectCustomer(*found);
}

void CustomerInfoDialog::selectCustomer(const PosCustomer& customer) {
    _selected = customer;
    _name->setText(customer.name);
    if (_phone->text() != customer.phone) _phone->setText(customer.phone);
    setError(QString());
    if (!customer.addresses.empty()) selectAddress(customer.addresses.front());
    rebuildCustomerChips();
    rebuildAddressChips();
}

void CustomerInfoDialog::selectAddress(const PosCustomerAddress& address) {
    _address->setText(address.addressLine1);
    _addressLabel->setText(address.title);
}

void CustomerInfoDialog::rebuildCustomerChips() {
    PageParts::clear(_customerRow);
    for (const PosCustomer& customer : _customers) {
        const QString text = customer.name.trimmed().isEmpty() ? customer.phone : customer.name;
        QPushButton* button = chip(text, _selected && _selected->uuid == customer.uuid, this);
        button->setIcon(AppIcons::glyph(AppGlyph::people, AppTheme::color(AppTheme::Tone::primary)));
        const PosCustomer picked = customer;
        connect(button, &QPushButton::clicked, this, [this, picked] { selectCustomer(picked); });
        _customerRow->addWidget(button);
    }
    _customerRow->addStretch(1);
    _customersBox->setVisible(!_customers.empty());
}

void CustomerInfoDialog::rebuildAddressChips() {
    PageParts::clear(_addressRow);
    const bool shown = _selected && !_selected->addresses.empty();
    if (shown) {
        for (const PosCustomerAddress& address : _selected->addresses) {
            const QString text = address.title.trimmed().isEmpty() ? address.addressLine1 : address.title;
            QPushButton* button =
                chip(text, false, this,
                     AppIcons::glyph(AppGlyph::location, AppTheme::color(AppTheme::Tone::primary)));
            button->setObjectName(QStringLiteral("AddressChip"));
            button->setCheckable(false);
            const PosCustomerAddress picked = address;
            connect(button, &QPushButton::clicked, this, [this, picked] { selectAddress(picked); });
            static_cast<QHBoxLayout*>(_addressRow)->addWidget(button);
        }
        static_cast<QHBoxLayout*>(_addressRow)->addStretch(1);
    }
    _addressesBox->setVisible(shown);
}

QList<QAbstractButton*> CustomerInfoDialog::customerChips() const {
    QList<QAbstractButton*> chips;
    for (int i = 0; i < _customerRow->count(); ++i)
        if (auto* button = qobject_cast<QAbstractButton*>(_customerRow->itemAt(i)->widget())) chips << button;
    return chips;
}

QList<QAbstractButton*> CustomerInfoDialog::addressChips() const {
    QList<QAbstractButton*> chips;
    if (!_addressesBox->isVisibleTo(this)) return chips;
    for (int i = 0; i < _addressRow->count(); ++i)
        if (auto* button = qobject_cast<QAbstractButton*>(_addressRow->itemAt(i)->widget())) chips << button;
    return chips;
}

QString CustomerInfoDialog::errorText() const {
    return refusal();
}

void CustomerInfoDialog::setError(const QString& text, QWidget* field) {
    // Beside the buttons, never below the fold of the form; the field it is about comes into view.
    setRefusal(text, field);
}

bool CustomerInfoDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _fee && event->type() == QEvent::MouseButtonRelease) {
        // After the field has placed its cursor.
        QTimer::singleShot(0, this, [this] { prepareDeliveryFeeForTyping(); });
    }
    return AppDialog::eventFilter(watched, event);
}

void CustomerInfoDialog::prepareDeliveryFeeForTyping() {
    if (!_fee) return;
    static const QStringList zeros{QStringLiteral("0"), QStringLiteral("0.0"), QStringLiteral("0.00"),
                                   QStringLiteral("0.000")};
    if (zeros.contains(_fee->text().trimmed()))
        _fee->clear();
    else
        _fee->selectAll();
}

QCoro::Task<> CustomerInfoDialog::openDeliveryKeypad() {
    if (!_fee) co_return;
    const PageGuard guard(this);
    const std::optional<Fils> start = FilsMoney::parseKwd(_fee->text());
    const std::optional<Fils> amount =
        co_await showNumericFilsKeyboard(this, start, RestaurantTexts(this).deliveryFeeField());
    if (!guard || !amount) co_return;
    _fee->setText(*amount > 0 ? FilsMoney::formatKwdValue(*amount) : QString());
    _fee->setFocus();
    _fee->selectAll();
}

QCoro::Task<> CustomerInfoDialog::openKeyboard(QLineEdit* field, QString title, bool digitsOnly) {
    const PageGuard guard(this);
    _keyboardTyping = true;
    co_await showVirtualTextKeyboard(this, field, std::move(title), digitsOnly);
    if (guard) _keyboardTyping = false;
}

QCoro::Task<> CustomerInfoDialog::save() {
    if (_saving) co_return;
    const RestaurantTexts texts(this);
    // The fee as typed; a text that is not an amount is refused, never taken as no fee.
    const QString feeText =
        _fee ? _fee->text()
             : (_input.deliveryFeeFils > 0 ? FilsMoney::formatKwdValue(_input.deliveryFeeFils) : QString());
    const std::optional<Fils> fee = DeliveryFeeInput::parse(feeText);
    const QString phone = _phone->text().trimmed();
    const QString address = _address->text().trimmed();
    if (phone.isEmpty()) {
        setError(texts.phoneRequired(), _phone);
        co_return;
    }
    if (_input.serviceType == ServiceType::delivery && address.isEmpty()) {
        setError(texts.addressRequired(), _address);
        co_return;
    }
    if (!fee) {
        setError(texts.deliveryFeeInvalid(), _fee);
        if (_fee) _fee->selectAll();
        co_return;
    }
    _saving = true;
    const PageGuard guard(this);
    std::shared_ptr<PosCustomerRepository> repository = _repository;
    const QString name = _name->text();
    try {
        co_await repository->save(phone, name, address, _addressLabel->text());
    } catch (const std::exception&) {
        // Nothing is handed back; the fields stay for another try.
        if (guard) _saving = false;
        co_return;
    }
    if (!guard) co_return;
    _saving = false;
    _saved = CustomerDetails{name.trimmed(), phone, address, QString(), *fee};
    done(Accepted);
}

QCoro::Task<std::optional<CustomerDetails>>
showCustomerInfoDialog(QWidget* context, std::shared_ptr<PosCustomerRepository> customers,
                       CustomerInfoDialog::Input input) {
    auto* dialog = new CustomerInfoDialog(context, std::move(customers), std::move(input));
    std::optional<CustomerDetails> saved;
    // The dialog is deleted after it closes; take its answer when it finishes.
    QObject::connect(dialog, &OverlayPanel::finished, dialog, [dialog, &saved] { saved = dialog->saved(); });
    const int code = co_await awaitDialog(dialog);
    if (code != AppDialog::Accepted) co_return std::nullopt;
    co_return saved;
}

} // namespace tpos
