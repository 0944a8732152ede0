#include "features/pos_restaurant/presentation/pos_order_type_selector.h"

#include "core/utils/detached_task.h"
#include "features/pos_restaurant/presentation/customer_info_dialog.h"
#include "features/pos_restaurant/presentation/restaurant_texts.h"
#include "shared/ui/router/page_guard.h"
#include "shared/ui/theme/app_theme.h"
#include "shared/ui/widgets/app_button.h"
#include "shared/ui/widgets/app_icons.h"
#include "shared/ui/widgets/bidi_text.h"
#include "shared/ui/widgets/page_parts.h"

#include <QApplication>
#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

namespace tpos {

namespace {

struct TypeLook {
    ServiceType type;
    AppGlyph glyph;
    AppTheme::Tone tone;
};

constexpr TypeLook kTypes[] = {
    {ServiceType::dineIn, AppGlyph::group, AppTheme::Tone::primary},
    {ServiceType::takeaway, AppGlyph::box, AppTheme::Tone::amber},
    {ServiceType::delivery, AppGlyph::cart, AppTheme::Tone::accent},
};

QString typeLabel(ServiceType type, const AppLocalizations& common) {
    switch (type) {
    case ServiceType::dineIn: return common.dineIn();
    case ServiceType::takeaway: return common.takeaway();
    case ServiceType::delivery: return common.delivery();
    }
    return {};
}

// A table number is a short code: what is typed stops at this length.
constexpr int tableNumberMaxLength = 12;

// A tappable status label: icon and bold text in its tone on a faint tint of it with a faint border.
// A long text (a name, an old table number) is cut with an ellipsis, so the service chips keep their
// room.
QPushButton* statusPill(AppGlyph glyph, const QString& text, AppTheme::Tone tone, QWidget* parent) {
    auto* pill = new QPushButton(parent);
    pill->setToolTip(text);
    pill->setObjectName(QStringLiteral("StatusPill"));
    pill->setIcon(AppIcons::glyph(glyph, AppTheme::color(tone)));
    pill->setIconSize(QSize(16, 16));
    pill->setFocusPolicy(Qt::NoFocus);
    pill->setCursor(Qt::PointingHandCursor);
    pill->setMinimumHeight(44);
    AppTheme::setShape(pill, AppTheme::Shape::tintedPill);
    AppTheme::setTone(pill, tone);
    AppTheme::setTextRole(pill, AppTheme::TextRole::bodySmall, AppTheme::Weight::bold);
    const QFont font = AppTheme::font(AppTheme::TextRole::bodySmall, AppTheme::Weight::bold, pill->font());
    pill->setText(QFontMetrics(font).elidedText(text, Qt::ElideRight, 220));
    return pill;
}

} // namespace

PosOrderTypeSelector::PosOrderTypeSelector(std::shared_ptr<PosCustomerRepository> customers,
                                           Callbacks callbacks, QWidget* parent)
    : QFrame(parent), _customers(std::move(customers)), _callbacks(std::move(callbacks)) {
    setObjectName(QStringLiteral("PosOrderTypeSelector"));
    setAttribute(Qt::WA_StyledBackground);
    AppTheme::setSurface(this, AppTheme::Surface::strip);
    _layout = new QBoxLayout(QBoxLayout::LeftToRight, this);
    _layout->setContentsMargins(12, 8, 12, 8);
    _layout->setSpacing(8);

    _chipsBox = new QWidget(this);
    auto* chipsRow = new QHBoxLayout(_chipsBox);
    chipsRow->setContentsMargins(0, 0, 0, 0);
    chipsRow->setSpacing(8);
    const RestaurantTexts texts(this);
    for (const TypeLook& look : kTypes) {
        auto* chip = new QPushButton(typeLabel(look.type, texts.common()), _chipsBox);
        chip->setObjectName(QStringLiteral("ServiceTypeChip"));
        chip->setProperty("serviceType", serviceTypeName(look.type));
        chip->setCheckable(true);
        chip->setFocusPolicy(Qt::NoFocus);
        chip->setCursor(Qt::PointingHandCursor);
        chip->setMinimumHeight(44);
        chip->setIconSize(QSize(18, 18));
        AppTheme::setTextRole(chip, AppTheme::TextRole::body, AppTheme::Weight::bold);
        const ServiceType type = look.type;
        connect(chip, &QPushButton::clicked, this, [this, type] { chooseServiceType(type); });
        chipsRow->addWidget(chip);
        _chips[static_cast<int>(look.type)] = chip;
    }
    chipsRow->addStretch(1);

    _pillsBox = new QWidget(this);
    _pillsRow = new QHBoxLayout(_pillsBox);
    _pillsRow->setContentsMargins(0, 0, 0, 0);
    _pillsRow->setSpacing(8);

    _layout->addWidget(_chipsBox, 1);
    _layout->addWidget(_pillsBox);
    setState(RestaurantPosState{});
}

QAbstractButton* PosOrderTypeSelector::chip(ServiceType type) const {
    return _chips[static_cast<int>(type)];
}

QList<QAbstractButton*> PosOrderTypeSelector::pills() const {
    QList<QAbstractButton*> found;
    for (int i = 0; i < _pillsRow->count(); ++i)
        if (auto* pill = qobject_cast<QAbstractButton*>(_pillsRow->itemAt(i)->widget())) found << pill;
    return found;
}

void PosOrderTypeSelector::setState(const RestaurantPosState& state) {
    _state = state;
    for (const TypeLook& look : kTypes) {
        QAbstractButton* chip = _chips[static_cast<int>(look.type)];
        const bool selected = look.type == state.serviceType;
        chip->setChecked(selected);
        chip->setIcon(AppIcons::glyph(look.glyph, selected ? QColor(Qt::white) : AppTheme::color(look.tone)));
        AppTheme::setShape(chip, AppTheme::Shape::toggleChip);
        AppTheme::setTone(chip, look.tone);
        AppTheme::setSelected(chip, selected);
    }
    rebuildPills();
}

void PosOrderTypeSelector::rebuildPills() {
    PageParts::clear(_pillsRow);
    const RestaurantTexts texts(this);
    const PageGuard guard(this);
    auto later = [this, guard](auto action) {
        runDetached(QStringLiteral("orderType.followUp"), [this, guard, action]() -> QCoro::Task<> {
            if (guard) co_await action(this);
        });
    };
    if (_state.serviceType == ServiceType::dineIn) {
        const QString table = _state.tableNumber;
        const QString text = table.isEmpty()
                                 ? texts.common().table()
                                 : texts.common().table() + QStringLiteral(" #") + leftToRightIsland(table);
        QPushButton* pill = statusPill(AppGlyph::group, text, AppTheme::Tone::primary, _pillsBox);
        pill->setProperty("pill", QStringLiteral("table"));
        connect(pill, &QPushButton::clicked, this,
                [later] { later([](PosOrderTypeSelector* s) { return s->showTablePicker(); }); });
        _pillsRow->addWidget(pill);
    } else if (_state.serviceType == ServiceType::delivery) {
        const QString name = _state.customerName.isEmpty() ? texts.customerDetails() : _state.customerName;
        QPushButton* customer = statusPill(AppGlyph::people, name, AppTheme::Tone::accent, _pillsBox);
        customer->setProperty("pill", QStringLiteral("customer"));
        connect(customer, &QPushButton::clicked, this,
                [later] { later([](PosOrderTypeSelector* s) { return s->showCustomerDialog(); }); });
        _pillsRow->addWidget(customer);
        if (!_state.customerPhone.isEmpty()) {
            QPushButton* phone = statusPill(AppGlyph::handheld, leftToRightIsland(_state.customerPhone),
                                            AppTheme::Tone::secondary, _pillsBox);
            phone->setProperty("pill", QStringLiteral("phone"));
            connect(phone, &QPushButton::clicked, this,
                    [later] { later([](PosOrderTypeSelector* s) { return s->showCustomerDialog(); }); });
            _pillsRow->addWidget(phone);
        }
    }
    if (_pillsRow->count() > 0) _pillsRow->addStretch(1); // under the chips they keep to the start
    relayout();
}

void PosOrderTypeSelector::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    relayout();
}

void PosOrderTypeSelector::relayout() {
    const bool oneRow = width() >= oneRowWidth;
    _oneRow = oneRow;
    const QBoxLayout::Direction direction = oneRow ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    if (_layout->direction() != direction) _layout->setDirection(direction);
    _layout->setStretchFactor(_chipsBox, oneRow ? 1 : 0);
    _pillsBox->setVisible(!pills().isEmpty());
}

void PosOrderTypeSelector::chooseServiceType(ServiceType type) {
    if (_callbacks.serviceTypeChanged) _callbacks.serviceTypeChanged(type);
    if (type == ServiceType::takeaway) return;
    // The follow-up opens once the screen shows the new type.
    const PageGuard guard(this);
    QTimer::singleShot(0, this, [this, guard, type] {
        if (!guard) return;
        runDetached(QStringLiteral("orderType.followUp"), [this, guard, type]() -> QCoro::Task<> {
            if (!guard) co_return;
            if (type == ServiceType::dineIn)
                co_await showTablePicker();
            else
                co_await showCustomerDialog(ServiceType::delivery);
        });
    });
}

QCoro::Task<> PosOrderTypeSelector::showTablePicker() {
    if (OverlayHost::isModalOpen(this)) co_return;
    const PageGuard guard(this);
    auto* sheet = new TablePickerSheet(this, _state.tableNumber);
    const std::optional<QString> chosen = co_await presentOverlayAs<QString>(sheet);
    if (!guard || !chosen) co_return;
    if (_callbacks.tableNumberChanged) _callbacks.tableNumberChanged(chosen->trimmed());
}

QCoro::Task<> PosOrderTypeSelector::showCustomerDialog(std::optional<ServiceType> selectedServiceType) {
    if (OverlayHost::isModalOpen(this)) co_return;
    const PageGuard guard(this);
    CustomerInfoDialog::Input input;
    input.serviceType = selectedServiceType.value_or(_state.serviceType);
    input.name = _state.customerName;
    input.phone = _state.customerPhone;
    input.address = _state.customerAddress;
    input.deliveryFeeFils = _state.deliveryFeeFils;
    const Callbacks callbacks = _callbacks;
    const std::optional<CustomerDetails> saved =
        co_await showCustomerInfoDialog(this, _customers, std::move(input));
    if (!guard || !saved) co_return;
    if (callbacks.customerNameChanged) callbacks.customerNameChanged(saved->name);
    if (callbacks.customerPhoneChanged) callbacks.customerPhoneChanged(saved->phone);
    if (callbacks.customerAddressChanged) callbacks.customerAddressChanged(saved->address);
    if (callbacks.customerCivilIdChanged) callbacks.customerCivilIdChanged(saved->civilId);
    if (callbacks.deliveryFeeChanged) callbacks.deliveryFeeChanged(saved->deliveryFeeFils);
}

TablePickerSheet::TablePickerSheet(QWidget* context, const QString& currentTable)
    : BottomSheet(context, 0.62) {
    setObjectName(QStringLiteral("TablePickerSheet"));
    const RestaurantTexts texts(context);
    auto* column = new QVBoxLayout(this);
    column->setSizeConstraint(QLayout::SetMinimumSize); // the sheet never squeezes its rows
    column->setContentsMargins(20, 10, 20, 18);
    column->setSpacing(14);

    auto* handle = new QFrame(this);
    handle->setFixedSize(48, 5);
    AppTheme::setSurface(handle, AppTheme::Surface::sheetHandle);
    column->addWidget(handle, 0, Qt::AlignHCenter);

    column->addLayout(buildHeader(texts));

    auto* caption = new QLabel(texts.common().tableNumber(), this);
    AppTheme::setWeight(caption, AppTheme::Weight::bold);
    AppTheme::setTone(caption, AppTheme::Tone::strong);
    column->addWidget(caption);
    _manual = new QLineEdit(currentTable, this);
    _manual->setObjectName(QStringLiteral("TableNumberField"));
    _manual->setMinimumHeight(46);
    _manual->setInputMethodHints(Qt::ImhDigitsOnly);
    _manual->setMaxLength(tableNumberMaxLength);
    _manual->setLayoutDirection(Qt::LeftToRight);
    connect(_manual, &QLineEdit::returnPressed, this, [this] { closeWith(_manual->text()); });
    column->addWidget(_manual);

    column->addLayout(tableChips(texts, currentTable));
    // The rows keep together under the title; the room left stands above the actions.
    column->addStretch(1);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    _clear = new AppButton(
        texts.common().clear(), [this] { closeWith(QString()); }, AppButtonVariant::outline,
        AppButtonSize::medium, AppGlyph::clearAll, true, this);
    _confirm = new AppButton(
        texts.common().confirm(), [this] { closeWith(_manual->text()); }, AppButtonVariant::primary,
        AppButtonSize::medium, AppGlyph::check, true, this);
    buttons->addWidget(_clear, 1);
    buttons->addWidget(_confirm, 2);
    column->addLayout(buttons);
}

// The table mark, the title and the close button.
QHBoxLayout* TablePickerSheet::buildHeader(const RestaurantTexts& texts) {
    auto* header = new QHBoxLayout;
    auto* icon = new QLabel(this);
    icon->setPixmap(
        AppIcons::glyph(AppGlyph::group, AppTheme::color(AppTheme::Tone::success)).pixmap(24, 24));
    auto* title = new QLabel(texts.common().selectTable(), this);
    AppTheme::setTextRole(title, AppTheme::TextRole::title);
    auto* close = new QToolButton(this);
    close->setObjectName(QStringLiteral("TablePickerClose"));
    close->setIcon(AppIcons::glyph(AppGlyph::close, AppTheme::color(AppTheme::Tone::strong)));
    close->setToolTip(texts.common().close());
    close->setFixedSize(44, 44);
    close->setFocusPolicy(Qt::NoFocus);
    AppTheme::setShape(close, AppTheme::Shape::flatButton);
    connect(close, &QToolButton::clicked, this, [this] {
        if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
        finish(std::nullopt);
    });
    _close = close;
    header->addWidget(icon);
    header->addWidget(title, 1);
    header->addWidget(close);
    return header;
}

// Tables one to six; a tap picks one and closes the sheet.
QHBoxLayout* TablePickerSheet::tableChips(const RestaurantTexts& texts, const QString& currentTable) {
    auto* tables = new QHBoxLayout;
    tables->setSpacing(8);
    for (int number = 1; number <= 6; ++number) {
        const QString value = QString::number(number);
        auto* chip = new QPushButton(texts.common().table() + QLatin1Char(' ') + value, this);
        chip->setObjectName(QStringLiteral("TableChip"));
        chip->setCheckable(true);
        chip->setChecked(currentTable == value);
        chip->setFocusPolicy(Qt::NoFocus);
        chip->setFixedHeight(48);
        // The shape holds the height too: the theme's button minimum would replace it.
        AppTheme::setShape(chip, AppTheme::Shape::pickChip);
        AppTheme::setWeight(chip, AppTheme::Weight::bold);
        connect(chip, &QPushButton::clicked, this, [this, value] { closeWith(value); });
        tables->addWidget(chip);
        _tables << chip;
    }
    return tables;
}

void TablePickerSheet::closeWith(const QString& value) {
    if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
    finish(QVariant(value.trimmed().left(tableNumberMaxLength)));
}

} // namespace tpos
