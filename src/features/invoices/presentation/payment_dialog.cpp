#include "features/invoices/presentation/payment_dialog.h"

#include "core/errors/app_exception.h"
#include "core/localization/app_localizations.h"
#include "core/utils/detached_task.h"
#include "features/cart/application/cart_controller.h"
#include "features/invoices/application/sale_checkout.h"
#include "features/payments/data/pos_payment_method_repository.h"
#include "features/payments/models/manual_payment_labels.h"
#include "features/payments/models/payment_validation_exception.h"
#include "features/payments/presentation/add_pos_payment_method_dialog.h"
#include "features/payments/presentation/payment_texts.h"
#include "shared/services/payments/payment_device_service.h"
#include "shared/ui/router/page_guard.h"
#include "shared/ui/theme/app_theme.h"
#include "shared/ui/widgets/app_icons.h"
#include "shared/ui/widgets/app_toast.h"
#include "shared/ui/widgets/bidi_text.h"
#include "shared/ui/widgets/page_parts.h"
#include "shared/ui/widgets/widget_language.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

namespace tpos {

namespace {

// The room a refusal of two lines takes above the buttons.
constexpr int paymentRefusalRoom = 120;

// One payment method's tile: 132 x 92, a banknote or card mark and the name, a blue frame and a
// check when selected.
class MethodTile : public QAbstractButton {
public:
    MethodTile(const PosPaymentMethod& method, const QString& name, QWidget* parent)
        : QAbstractButton(parent), _cash(method.isCash || method.code == QLatin1String("cash")) {
        setText(name);
        setCheckable(true);
        setFixedSize(132, 92);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
        setToolTip(name);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool on = isChecked();
        const QRectF frame = QRectF(rect()).adjusted(1, 1, -1, -1);
        painter.setPen(
            QPen(on ? AppTheme::color(AppTheme::Tone::primary) : AppTheme::color(AppTheme::Paint::outline),
                 on ? 2 : 1));
        painter.setBrush(AppTheme::color(on ? AppTheme::Paint::primaryContainer : AppTheme::Paint::surface));
        painter.drawRoundedRect(frame, 14, 14);
        // The mark: a banknote (a bill with a circle) or a card (a bill with a stripe).
        const QRectF mark(width() / 2.0 - 14, 14, 28, 19);
        const QColor ink = AppTheme::color(on ? AppTheme::Tone::primary : AppTheme::Tone::strong);
        painter.setPen(QPen(ink, 1.8));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(mark, 3, 3);
        if (_cash) {
            painter.drawEllipse(mark.center(), 4.5, 4.5);
        } else {
            painter.drawLine(QPointF(mark.left(), mark.top() + 6), QPointF(mark.right(), mark.top() + 6));
        }
        const QFont font = AppTheme::font(
            AppTheme::TextRole::body, on ? AppTheme::Weight::bold : AppTheme::Weight::semibold, this->font());
        painter.setFont(font);
        painter.setPen(AppTheme::color(AppTheme::Tone::onSurface));
        const QRectF textRect(8, 40, width() - 16, height() - 44);
        const QFontMetricsF metrics(font);
        QString shown = text();
        if (metrics.horizontalAdvance(shown) > textRect.width() * 2)
            shown = metrics.elidedText(shown, Qt::ElideRight, textRect.width() * 2 - 4);
        painter.drawText(textRect, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, shown);
        if (on) {
            const qreal size = 18;
            const QRectF badge =
                QStyle::visualRect(layoutDirection(), rect(), QRect(width() - 26, 8, int(size), int(size)));
            painter.setPen(Qt::NoPen);
            painter.setBrush(AppTheme::color(AppTheme::Tone::primary));
            painter.drawEllipse(badge);
            painter.setPen(QPen(Qt::white, 2));
            painter.drawLine(QPointF(badge.left() + 5, badge.center().y()),
                             QPointF(badge.left() + 8, badge.bottom() - 5));
            painter.drawLine(QPointF(badge.left() + 8, badge.bottom() - 5),
                             QPointF(badge.right() - 4, badge.top() + 5));
        }
    }

private:
    bool _cash;
};

QLineEdit* amountEdit(QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*")), edit));
    edit->setMaxLength(FilsMoney::amountTextMaxLength);
    edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    edit->setLayoutDirection(Qt::LeftToRight);
    edit->setMinimumHeight(44);
    return edit;
}

QLabel* fieldLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    AppTheme::setWeight(label, AppTheme::Weight::semibold);
    return label;
}

} // namespace

PaymentDialog::PaymentDialog(QWidget* context, Services services, bool dismissibleByTapOutside)
    : AppDialog(QString(), context), _services(std::move(services)), _dismissible(dismissibleByTapOutside) {
    setObjectName(QStringLiteral("PaymentDialog"));
    setDismissible(_dismissible);
    setMaximumWidth(760);
    const AppLocalizations texts = WidgetLanguage::texts(context);
    const PaymentTexts own(context);
    const std::optional<PosBootstrap> registerContext = _services.registerContext();
    const bool restaurant = registerContext && registerContext->posMode == PosMode::restaurantCafe;
    _entry.setMethods(SaleCheckout::listedMethods(registerContext));

    QVBoxLayout* column = scrollingContentLayout();
    column->setContentsMargins(0, 0, 8, 0);
    column->setSpacing(14);
    QScrollArea* scroll = contentScroll();
    scroll->setMinimumWidth(640);
    QWidget* body = scroll->widget();

    // The title and the add button head the dialog above the scrolling form, so a form scrolled to
    // a refused field never cuts them.
    setTitle(restaurant ? own.confirmPaymentAndCloseInvoice()
                        : texts.t(QStringLiteral("confirmPaymentAndPrint")));
    addAddMethodButton(own);

    column->addWidget(amountDueBand(texts, body));
    auto* hint = new QLabel(own.paymentMethodsHint(), body);
    hint->setWordWrap(true);
    AppTheme::setTone(hint, AppTheme::Tone::secondary);
    column->addWidget(hint);
    _tileArea = new QWidget(body);
    column->addWidget(_tileArea);
    column->addWidget(cashSection(texts, own, body));
    column->addWidget(splitSection(body));
    column->addWidget(cardSection(texts, body));
    column->addStretch(1);
    AppTheme::setSurface(scroll, AppTheme::Surface::plain);
    // As tall as the form, with room under it for a refusal above the buttons, which then takes
    // that room without covering the form or moving the buttons.
    reserveRoomAroundContent(paymentRefusalRoom);

    addButtons(texts, own, restaurant);
    connect(_services.cart.get(), &StateNotifierBase::changed, this, [this] { refresh(); });
    if (_services.registerContextChanges) {
        connect(_services.registerContextChanges.get(), &StateNotifierBase::changed, this, [this] {
            _entry.setMethods(SaleCheckout::listedMethods(_services.registerContext()));
            rebuildTiles();
            refresh();
        });
    }

    rebuildTiles();
    refresh();
    const PageGuard guard(this);
    runDetached(QStringLiteral("payment_dialog.devices"), [this, guard]() -> QCoro::Task<> {
        if (guard) co_await loadDevices();
    });
}

void PaymentDialog::addAddMethodButton(const PaymentTexts& own) {
    auto* add = new QPushButton(this);
    add->setObjectName(QStringLiteral("addPaymentMethod"));
    add->setToolTip(own.addPaymentMethod());
    add->setIcon(AppIcons::glyph(AppGlyph::plus, Qt::white));
    add->setIconSize(QSize(22, 22));
    add->setFixedSize(44, 44);
    // The shape holds the size too: the theme's button padding would change it.
    AppTheme::setShape(add, AppTheme::Shape::squareButton);
    _addMethod = add;
    addHeaderWidget(add);
}

// The amount due on a blue band.
QFrame* PaymentDialog::amountDueBand(const AppLocalizations& texts, QWidget* body) {
    auto* hero = new QFrame(body);
    hero->setObjectName(QStringLiteral("paymentHero"));
    AppTheme::setSurface(hero, AppTheme::Surface::primaryBand);
    auto* heroRow = new QHBoxLayout(hero);
    heroRow->setContentsMargins(20, 16, 20, 16);
    auto* totalLabel = new QLabel(texts.total(), hero);
    AppTheme::setTextRole(totalLabel, AppTheme::TextRole::titleSmall, AppTheme::Weight::semibold);
    heroRow->addWidget(totalLabel);
    heroRow->addStretch(1);
    _total = new QLabel(hero);
    _total->setObjectName(QStringLiteral("paymentTotal"));
    AppTheme::setTextRole(_total, AppTheme::TextRole::display);
    heroRow->addWidget(_total);
    return hero;
}

// Cash alone: the amount received.
QWidget* PaymentDialog::cashSection(const AppLocalizations& texts, const PaymentTexts& own, QWidget* body) {
    _cashSection = new QWidget(body);
    auto* cashColumn = new QVBoxLayout(_cashSection);
    cashColumn->setContentsMargins(0, 0, 0, 0);
    cashColumn->setSpacing(6);
    cashColumn->addWidget(fieldLabel(texts.t(QStringLiteral("cashReceived")), _cashSection));
    _cashField = amountEdit(_cashSection);
    _cashField->setObjectName(QStringLiteral("cashReceived"));
    cashColumn->addWidget(_cashField);
    auto* cashHint = new QLabel(own.cashReceivedHint(), _cashSection);
    AppTheme::setTextRole(cashHint, AppTheme::TextRole::caption);
    AppTheme::setTone(cashHint, AppTheme::Tone::secondary);
    cashColumn->addWidget(cashHint);
    connect(_cashField, &QLineEdit::textChanged, this, [this](const QString& text) {
        _entry.cashReceivedText = text;
        refresh();
    });
    // Enter after the amount received confirms, as the confirm button does.
    connect(_cashField, &QLineEdit::returnPressed, this, [this] {
        if (_confirm->isEnabled()) _confirm->click();
    });
    return _cashSection;
}

// Two or more: one amount per selected method, then the allocation box.
QWidget* PaymentDialog::splitSection(QWidget* body) {
    _splitSection = new QWidget(body);
    auto* splitColumn = new QVBoxLayout(_splitSection);
    splitColumn->setContentsMargins(0, 0, 0, 0);
    splitColumn->setSpacing(10);
    _splitFields = new QVBoxLayout;
    _splitFields->setSpacing(10);
    splitColumn->addLayout(_splitFields);
    auto* balanceRow = new QFrame(_splitSection);
    balanceRow->setObjectName(QStringLiteral("paymentBalanceRow"));
    AppTheme::setSurface(balanceRow, AppTheme::Surface::tintedBand);
    // It stands back while a refusal shows (see refresh) and keeps its room meanwhile, so the form
    // below it does not move.
    QSizePolicy keepsRoom = balanceRow->sizePolicy();
    keepsRoom.setRetainSizeWhenHidden(true);
    balanceRow->setSizePolicy(keepsRoom);
    auto* balanceLine = new QHBoxLayout(balanceRow);
    balanceLine->setContentsMargins(14, 8, 14, 8);
    balanceLine->setSpacing(8);
    auto* balanceMark = new QLabel(balanceRow);
    balanceMark->setObjectName(QStringLiteral("paymentBalanceMark"));
    balanceLine->addWidget(balanceMark);
    _balance = new QLabel(balanceRow);
    _balance->setObjectName(QStringLiteral("paymentBalance"));
    _balance->setMinimumHeight(28);
    AppTheme::setWeight(_balance, AppTheme::Weight::bold);
    balanceLine->addWidget(_balance, 1);
    splitColumn->addWidget(balanceRow);
    return _splitSection;
}

// Any method but cash: the linked terminals and the manual card details.
QWidget* PaymentDialog::cardSection(const AppLocalizations& texts, QWidget* body) {
    _cardSection = new QWidget(body);
    auto* cardColumn = new QVBoxLayout(_cardSection);
    cardColumn->setContentsMargins(0, 0, 0, 0);
    cardColumn->setSpacing(6);
    _devicesProgress = new QProgressBar(_cardSection);
    _devicesProgress->setRange(0, 0);
    _devicesProgress->setMaximumHeight(3);
    _devicesProgress->setTextVisible(false);
    cardColumn->addWidget(_devicesProgress);
    _linked = new QLabel(_cardSection);
    _linked->setObjectName(QStringLiteral("linkedDevices"));
    _linked->setWordWrap(true);
    AppTheme::setTone(_linked, AppTheme::Tone::successText);
    AppTheme::setWeight(_linked, AppTheme::Weight::semibold);
    cardColumn->addWidget(_linked);
    cardColumn->addWidget(fieldLabel(ManualPaymentLabels::last4(texts), _cardSection));
    _last4 = new QLineEdit(_cardSection);
    _last4->setObjectName(QStringLiteral("manualLast4"));
    _last4->setMaxLength(4);
    _last4->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), _last4));
    _last4->setPlaceholderText(QStringLiteral("1234"));
    _last4->setLayoutDirection(Qt::LeftToRight);
    _last4->setMinimumHeight(44);
    cardColumn->addWidget(_last4);
    cardColumn->addWidget(fieldLabel(ManualPaymentLabels::note(texts), _cardSection));
    _note = new QLineEdit(_cardSection);
    _note->setObjectName(QStringLiteral("manualNote"));
    _note->setPlaceholderText(ManualPaymentLabels::noteHint(texts));
    _note->setMinimumHeight(44);
    cardColumn->addWidget(_note);
    connect(_last4, &QLineEdit::textChanged, this, [this](const QString& text) {
        _entry.last4Text = text;
        refresh();
    });
    connect(_note, &QLineEdit::textChanged, this, [this](const QString& text) { _entry.noteText = text; });
    return _cardSection;
}

// Cancel and confirm, and what confirm and the add button start.
void PaymentDialog::addButtons(const AppLocalizations& texts, const PaymentTexts& own, bool restaurant) {
    _cancel = addAction(texts.cancel(), QStringLiteral("text"));
    _confirm = addAction(restaurant ? own.closeInvoice() : texts.t(QStringLiteral("confirmAndPrint")),
                         QStringLiteral("primary"));
    _confirm->setObjectName(QStringLiteral("confirmPayment"));
    _confirm->setMinimumHeight(48);
    connect(_cancel, &QAbstractButton::clicked, this, [this] {
        if (!_submitting) done(AppDialog::Rejected);
    });
    _confirmLabel = _confirm->text();
    _confirm->setText(QString(_confirmLabel).replace(QLatin1Char('&'), QStringLiteral("&&")));
    connect(_confirm, &QAbstractButton::clicked, this, [this] {
        const PageGuard guard(this);
        runDetached(QStringLiteral("payment_dialog.submit"), [this, guard]() -> QCoro::Task<> {
            if (guard) co_await submit();
        });
    });
    connect(_addMethod, &QAbstractButton::clicked, this, [this] {
        const PageGuard guard(this);
        runDetached(QStringLiteral("payment_dialog.add_method"), [this, guard]() -> QCoro::Task<> {
            if (guard) co_await addPaymentMethod();
        });
    });
}

bool PaymentDialog::arabic() const {
    return WidgetLanguage::texts(this).languageCode() == QLatin1String("ar");
}

Fils PaymentDialog::total() const {
    return _services.cart->state().totalFils();
}

QCoro::Task<> PaymentDialog::loadDevices() {
    const PageGuard guard(this);
    std::shared_ptr<PaymentDeviceService> devices = _services.devices;
    std::optional<std::vector<PosPaymentDevice>> loaded;
    try {
        auto reading = devices->devices();
        loaded = co_await std::move(reading);
    } catch (const std::exception&) {
        loaded.reset(); // the linked-terminals line stays empty
    }
    if (!guard) co_return;
    _devices = std::move(loaded);
    _devicesLoading = false;
    refresh();
}

void PaymentDialog::rebuildTiles() {
    qDeleteAll(_tiles);
    _tiles.clear();
    delete _tileArea->layout();
    auto* grid = new QGridLayout(_tileArea);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(12);
    const int perRow = 5;
    int index = 0;
    for (const PosPaymentMethod& method : _entry.methods()) {
        auto* tile = new MethodTile(method, arabic() ? method.nameAr : method.nameEn, _tileArea);
        tile->setObjectName(QStringLiteral("method-") + method.code);
        const QString code = method.code;
        connect(tile, &QAbstractButton::clicked, this, [this, code] { toggleMethod(code); });
        grid->addWidget(tile, index / perRow, index % perRow);
        _tiles.insert(method.code, tile);
        ++index;
    }
    grid->setColumnStretch(perRow, 1);
}

void PaymentDialog::toggleMethod(const QString& code) {
    const QStringList before = _entry.selected();
    _entry.toggle(code, total());
    // The prefilled and emptied amounts show in their fields at once.
    for (const QString& selected : _entry.selected()) {
        if (QLineEdit* field = _amountFields.value(selected);
            field && field->text() != _entry.amountText(selected)) {
            const QSignalBlocker blocker(field);
            field->setText(_entry.amountText(selected));
        }
    }
    refresh();
}

void PaymentDialog::refresh() {
    const Fils due = total();
    const PaymentTexts texts(this);
    _total->setText(texts.money(due));
    for (auto it = _tiles.cbegin(); it != _tiles.cend(); ++it)
        it.value()->setChecked(_entry.isSelected(it.key()));

    _cashSection->setVisible(_entry.cashAlone());
    _cashField->setPlaceholderText(texts.money(due));
    _splitSection->setVisible(_entry.isSplit());
    if (_entry.isSplit()) refreshSplit(due);
    _cardSection->setVisible(_entry.anyNonCash());
    _devicesProgress->setVisible(_devicesLoading);
    refreshLinkedDevices();
    refreshRefusal();
    // A green "Full amount allocated" beside a red refusal would say the payment is fine while the
    // dialog refuses it: the allocation box stands back until the refusal has gone.
    if (_entry.isSplit()) {
        const bool allocated = _entry.balance(due)->state == PaymentEntry::Balance::State::allocated;
        findChild<QFrame*>(QStringLiteral("paymentBalanceRow"))
            ->setVisible(!allocated || _entry.error.isEmpty());
    }
    AppDialog::setActionBusy(static_cast<QPushButton*>(_addMethod), _addingMethod);
    _addMethod->setEnabled(!_addingMethod);
    _cancel->setEnabled(!_submitting);
    AppDialog::setActionBusy(static_cast<QPushButton*>(_confirm), _submitting);
    _confirm->setEnabled(!_submitting && !_services.cart->state().items.empty());
    setDismissible(_dismissible && !_submitting);
    // Sections come and go with the selection: the card takes their room on the overlay.
    if (isOpen()) place();
}

void PaymentDialog::refreshSplit(Fils due) {
    // One row per selected method, in listing order; fields are kept once made. Only the rows
    // of methods no longer selected hide: hiding the row being typed in would take the focus
    // away from its field after every character.
    for (auto it = _amountRows.cbegin(); it != _amountRows.cend(); ++it) {
        if (!_entry.isSelected(it.key())) it.value()->hide();
    }
    int position = 0;
    for (const PosPaymentMethod& method : _entry.methods()) {
        if (!_entry.isSelected(method.code)) continue;
        QWidget* row = _amountRows.value(method.code);
        if (!row) row = amountRow(method);
        if (_splitFields->indexOf(row) != position) {
            _splitFields->removeWidget(row);
            _splitFields->insertWidget(position, row);
        }
        ++position;
        row->show();
    }
    refreshBalance(due);
}

// The amount field of a method in a split, made once and kept.
QWidget* PaymentDialog::amountRow(const PosPaymentMethod& method) {
    auto* row = new QWidget(_splitSection);
    auto* layout = new QVBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(
        fieldLabel(PaymentTexts(this).methodAmount(arabic() ? method.nameAr : method.nameEn), row));
    auto* line = new QHBoxLayout;
    QLineEdit* field = amountEdit(row);
    field->setObjectName(QStringLiteral("amount-") + method.code);
    field->setText(_entry.amountText(method.code));
    line->addWidget(field, 1);
    auto* unit = new QLabel(PaymentTexts(this).currency(), row);
    unit->setObjectName(QStringLiteral("amountUnit-") + method.code);
    line->addWidget(unit);
    layout->addLayout(line);
    const QString code = method.code;
    connect(field, &QLineEdit::textChanged, this, [this, code](const QString& text) {
        _entry.setAmountText(code, text);
        refresh();
    });
    _amountRows.insert(method.code, row);
    _amountFields.insert(method.code, field);
    return row;
}

// The allocation box: allocated in full, over the total, or what remains, in its tone.
void PaymentDialog::refreshBalance(Fils due) {
    const std::optional<PaymentEntry::Balance> balance = _entry.balance(due);
    QString label;
    AppTheme::Tone tone = AppTheme::Tone::warning;
    switch (balance->state) {
    case PaymentEntry::Balance::State::allocated:
        label = PaymentTexts(this).fullAmountAllocated();
        tone = AppTheme::Tone::success;
        break;
    case PaymentEntry::Balance::State::over: label = PaymentTexts(this).amountOverTotal(); break;
    case PaymentEntry::Balance::State::remaining: label = PaymentTexts(this).remainingAmount(); break;
    }
    const bool allocated = balance->state == PaymentEntry::Balance::State::allocated;
    _balance->setText(label + QStringLiteral("  ") + PaymentTexts(this).money(balance->amountFils));
    AppTheme::setTone(_balance, tone);
    auto* row = findChild<QFrame*>(QStringLiteral("paymentBalanceRow"));
    AppTheme::setTone(row, tone);
    row->findChild<QLabel*>(QStringLiteral("paymentBalanceMark"))
        ->setPixmap(AppIcons::glyph(allocated ? AppGlyph::checkCircle : AppGlyph::info, AppTheme::color(tone))
                        .pixmap(20, 20));
}

// The linked terminals that serve a selected method.
void PaymentDialog::refreshLinkedDevices() {
    QStringList linked;
    if (_devices) {
        for (const PosPaymentDevice& device : *_devices) {
            for (const QString& code : _entry.selected()) {
                if (device.supports(code)) {
                    linked << device.name;
                    break;
                }
            }
        }
    }
    _linked->setVisible(!linked.isEmpty());
    _linked->setText(PaymentTexts(this).linkedPaymentsSentTo() + linked.join(QStringLiteral(", ")));
}

void PaymentDialog::refreshRefusal() {
    // A refusal of what was entered goes once its cause has: an amount typed, a method dropped, the
    // cart changed.
    if (_refusalFollowsEntry && !_entry.error.isEmpty()) {
        const std::optional<SaleCheckout::TenderRefusal> now = currentTenderRefusal();
        if (!now || now->message != _entry.error) {
            _entry.error.clear();
            _refusalFollowsEntry = false;
        }
    }
    // A refusal stands beside the buttons, never below the fold of the form; the field it is about
    // comes into view with the focus.
    if (_shownError != _entry.error) {
        setRefusal(_entry.error);
        if (QWidget* field = _entry.error.isEmpty() ? nullptr : refusedField()) {
            // A split that does not add up: its amounts with the allocation box under them.
            const bool split = field != _last4 && field != _cashField;
            PageParts::revealAndFocus(field, split ? findChild<QFrame*>(QStringLiteral("paymentBalanceRow"))
                                                   : nullptr);
        }
        _shownError = _entry.error;
    }
}

QString PaymentDialog::balanceText() const {
    const bool shown = !_splitSection->isHidden() && !_balance->parentWidget()->isHidden();
    return shown ? _balance->text().remove(QChar(0x2066)).remove(QChar(0x2069)) : QString();
}

QString PaymentDialog::linkedDevicesText() const {
    return _linked->isHidden() ? QString() : _linked->text();
}

bool PaymentDialog::showsCashField() const {
    return !_cashSection->isHidden();
}

bool PaymentDialog::showsCardDetails() const {
    return !_cardSection->isHidden();
}

void PaymentDialog::showError(const QString& text) {
    _entry.error = text;
    const std::optional<SaleCheckout::TenderRefusal> tender = currentTenderRefusal();
    _refusalFollowsEntry = tender && tender->message == text;
    _refusedCode = _refusalFollowsEntry ? tender->code : QString();
    _refusedMethod = _refusalFollowsEntry ? tender->method : QString();
    refresh();
}

std::optional<SaleCheckout::TenderRefusal> PaymentDialog::currentTenderRefusal() const {
    const Fils due = total();
    const QString language = WidgetLanguage::texts(this).languageCode();
    return SaleCheckout::tenderRefusal(
        SaleCheckout::tenderLines(_entry.methods(), _entry.entry(), due, language == QLatin1String("ar")),
        due, language);
}

QWidget* PaymentDialog::refusedField() const {
    if (!_refusalFollowsEntry) return nullptr;
    if (_refusedCode == QLatin1String("manual_payment_last4_invalid")) return _last4;
    if (_refusedCode == QLatin1String("cash_received_less_than_total"))
        return _entry.cashAlone() ? _cashField : _amountFields.value(QStringLiteral("cash"));
    if (!_refusedMethod.isEmpty()) return _amountFields.value(_refusedMethod);
    if (_refusedCode == QLatin1String("split_total_mismatch")) {
        for (const PosPaymentMethod& method : _entry.methods())
            if (_entry.isSelected(method.code) && _amountFields.contains(method.code))
                return _amountFields.value(method.code);
    }
    return nullptr;
}

QCoro::Task<> PaymentDialog::submit() {
    if (_submitting) co_return;
    const PageGuard guard(this);
    std::shared_ptr<SaleCheckout> checkout = _services.checkout;
    const QString language = WidgetLanguage::texts(this).languageCode();
    QWidget* host = parentWidget();
    QPointer<QWidget> toastContext(host ? host : this);
    _entry.error.clear();
    // The flag goes up before the first wait: the buttons are off and a tap outside does nothing.
    _submitting = true;
    refresh();
    auto running = checkout->submit(_entry.entry(), language);
    const SaleCheckoutResult result = co_await std::move(running);
    if (!guard) {
        // The dialog went away meanwhile (its screen closed): the outcome still reaches the cashier.
        if (toastContext && result.kind != SaleCheckoutResult::Kind::skipped &&
            result.kind != SaleCheckoutResult::Kind::refused) {
            AppToast::show(toastContext.data(), result.message,
                           result.kind == SaleCheckoutResult::Kind::failed ? ToastKind::failure
                           : result.followUp                               ? ToastKind::warning
                                                                           : ToastKind::success);
        }
        co_return;
    }
    _submitting = false;
    switch (result.kind) {
    case SaleCheckoutResult::Kind::skipped: refresh(); break;
    case SaleCheckoutResult::Kind::refused: showError(result.message); break;
    case SaleCheckoutResult::Kind::failed:
        // The cart stays; the reason stays on the dialog after the toast has gone.
        showError(result.message);
        AppToast::show(toastContext ? toastContext.data() : this, result.message, ToastKind::failure);
        break;
    case SaleCheckoutResult::Kind::saved:
        AppToast::show(toastContext ? toastContext.data() : this, result.message,
                       result.followUp ? ToastKind::warning : ToastKind::success);
        accept();
        break;
    }
}

QCoro::Task<> PaymentDialog::addPaymentMethod() {
    if (_addingMethod) co_return;
    const PageGuard guard(this);
    auto asking = showAddPosPaymentMethodDialog(this);
    const std::optional<NewPaymentMethodNames> names = co_await std::move(asking);
    if (!names || !guard) co_return;
    _addingMethod = true;
    refresh();
    std::shared_ptr<PosPaymentMethodRepository> methods = _services.methods;
    std::optional<QString> failure;
    std::optional<CreatedPaymentMethod> created;
    try {
        auto creating = methods->create(names->nameAr, names->nameEn);
        created = co_await std::move(creating);
    } catch (const std::exception& error) {
        failure = errorDisplayText(error, WidgetLanguage::of(this));
    }
    if (!guard) co_return;
    _addingMethod = false;
    if (failure) {
        refresh();
        AppToast::show(this, PaymentTexts(this).addingPaymentMethodNeedsInternet() + *failure,
                       ToastKind::failure);
        co_return;
    }
    if (created->refreshFailure) {
        // The server has the method but this register's list does not yet: it cannot be chosen
        // until the next sync, and asking again would create it twice.
        refresh();
        AppToast::show(this, PaymentTexts(this).paymentMethodCreatedChooseLater(), ToastKind::warning);
        co_return;
    }
    _entry.setMethods(SaleCheckout::listedMethods(_services.registerContext()));
    rebuildTiles();
    toggleMethod(created->method.code);
    AppToast::show(this, PaymentTexts(this).paymentMethodAdded(), ToastKind::success);
}

QCoro::Task<> showPaymentDialog(QWidget* context, PaymentDialog::Services services,
                                bool dismissibleByTapOutside) {
    auto* dialog = new PaymentDialog(context, std::move(services), dismissibleByTapOutside);
    co_await awaitDialog(dialog);
}

} // namespace tpos
