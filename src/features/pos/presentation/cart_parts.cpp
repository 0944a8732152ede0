#include "features/pos/presentation/cart_parts.h"

#include "core/errors/app_exception.h"
#include "core/money/fils_arithmetic.h"
#include "core/money/fils_money.h"
#include "core/utils/detached_task.h"
#include "features/cart/application/cart_controller.h"
#include "features/pos/presentation/pos_discount_editor.h"
#include "features/pos/presentation/selling_texts.h"
#include "shared/ui/router/page_guard.h"
#include "shared/ui/theme/app_theme.h"
#include "shared/ui/widgets/app_button.h"
#include "shared/ui/widgets/app_icons.h"
#include "shared/ui/widgets/app_toast.h"
#include "shared/ui/widgets/bidi_text.h"
#include "shared/ui/widgets/elided_label.h"
#include "shared/ui/widgets/offline_banner.h"
#include "shared/ui/widgets/widget_language.h"

#include <qcorotask.h>

#include <QGraphicsDropShadowEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScroller>
#include <QToolButton>
#include <QVBoxLayout>

namespace tpos {

namespace {

constexpr AppTheme::Tone cartAccent = AppTheme::Tone::primary;

QToolButton* cartTileButton(AppGlyph glyph, AppTheme::Tone tone, std::function<void()> action,
                            QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setIcon(AppIcons::glyph(glyph, AppTheme::color(tone)));
    button->setIconSize(QSize(20, 20));
    button->setFocusPolicy(Qt::NoFocus);
    button->setCursor(Qt::PointingHandCursor);
    button->setFixedSize(44, 44);
    AppTheme::setShape(button, AppTheme::Shape::roundButton);
    QObject::connect(button, &QToolButton::clicked, parent, [action = std::move(action)] {
        if (action) action();
    });
    return button;
}

QLabel* totalsLabel(const QString& text, bool emphasised, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    if (emphasised) {
        AppTheme::setTextRole(label, AppTheme::TextRole::title, AppTheme::Weight::black);
        AppTheme::setTone(label, AppTheme::Tone::primary);
    } else {
        AppTheme::setTextRole(label, AppTheme::TextRole::bodySmall);
        AppTheme::setTone(label, AppTheme::Tone::onSurface);
    }
    return label;
}

} // namespace

CartItemTile::CartItemTile(const QString& title, const QString& quantity, const QString& subtitle,
                           const QString& lineTotal, std::function<void()> increase,
                           std::function<void()> decrease, std::function<void()> remove, QWidget* parent)
    : QFrame(parent) {
    setObjectName(QStringLiteral("CartItemTile"));
    AppTheme::setSurface(this, AppTheme::Surface::cartLine);
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(6);
    shadow->setOffset(0, 1);
    shadow->setColor(QColor(0, 0, 0, 18));
    setGraphicsEffect(shadow);
    // One row of touch height, so six lines stay in sight on a 720-high screen and four on a 600-high
    // one: the name (cut with an ellipsis; whole in its tooltip) over the unit price, minus /
    // quantity / plus, the line total and delete.
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 2, 2, 2);
    row->setSpacing(2);
    auto* words = new QVBoxLayout;
    words->setSpacing(0);
    // A name in the other script keeps the side of the screen's language.
    _title = new ElidedLabel((isRightToLeft() ? QChar(0x200F) : QChar(0x200E)) + title, this);
    _title->setToolTip(title);
    AppTheme::setTextRole(_title, AppTheme::TextRole::bodySmall, AppTheme::Weight::bold);
    _subtitle = new QLabel(leftToRightIsland(subtitle), this);
    _subtitle->setAlignment(startEdge(layoutDirection()) | Qt::AlignVCenter); // under the name, in Arabic too
    AppTheme::setTextRole(_subtitle, AppTheme::TextRole::overline);
    AppTheme::setTone(_subtitle, AppTheme::Tone::muted);
    words->addStretch(1);
    words->addWidget(_title);
    words->addWidget(_subtitle);
    words->addStretch(1);
    row->addLayout(words, 1);
    _decrease = cartTileButton(AppGlyph::minus, cartAccent, std::move(decrease), this);
    _quantity = new QLabel(quantity, this);
    _quantity->setAlignment(Qt::AlignCenter);
    _quantity->setMinimumWidth(24);
    AppTheme::setTextRole(_quantity, AppTheme::TextRole::bodyLarge, AppTheme::Weight::bold);
    _increase = cartTileButton(AppGlyph::plus, cartAccent, std::move(increase), this);
    row->addWidget(_decrease);
    row->addWidget(_quantity);
    row->addWidget(_increase);
    _total = new QLabel(leftToRightIsland(lineTotal), this);
    _total->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
    _total->setMinimumWidth(66);
    AppTheme::setTextRole(_total, AppTheme::TextRole::bodySmall, AppTheme::Weight::bold);
    AppTheme::setTone(_total, AppTheme::Tone::primary);
    row->addWidget(_total);
    _remove = cartTileButton(AppGlyph::close, AppTheme::Tone::error, std::move(remove), this);
    row->addWidget(_remove);
}

QString CartItemTile::title() const {
    return _title->text().mid(1);
}
QString CartItemTile::quantity() const {
    return _quantity->text();
}
QString CartItemTile::subtitle() const {
    return _subtitle->text().remove(QChar(0x2066)).remove(QChar(0x2069));
}
QString CartItemTile::lineTotal() const {
    return _total->text().remove(QChar(0x2066)).remove(QChar(0x2069));
}

CartTotals::CartTotals(const QString& subtotal, const QString& tax, const QString& total,
                       const std::optional<QString>& discount, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("CartTotals"));
    const AppLocalizations texts = SellingTexts(parent).common();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The figures two to a row (subtotal and tax, the discount under them), then the total: the
    // lines keep the room.
    auto* figures = new QGridLayout;
    figures->setContentsMargins(0, 0, 0, 2);
    figures->setHorizontalSpacing(16);
    figures->setVerticalSpacing(0);
    int figure = 0;
    auto addRow = [&](const QString& label, const QString& value, bool emphasised) {
        auto* row = new QHBoxLayout;
        row->setContentsMargins(0, 0, 0, 0);
        QLabel* name = totalsLabel(label, emphasised, this);
        QLabel* amount = totalsLabel(leftToRightIsland(value), emphasised, this);
        name->setObjectName(QStringLiteral("CartTotalsLabel"));
        amount->setObjectName(QStringLiteral("CartTotalsValue"));
        amount->setProperty("totalsLabel", label);
        amount->setProperty("totalsValue", value);
        row->addWidget(name);
        row->addStretch(1);
        row->addWidget(amount);
        return row;
    };
    auto addFigure = [&](const QString& label, const QString& value) {
        figures->addLayout(addRow(label, value, false), figure / 2, figure % 2);
        ++figure;
    };
    addFigure(texts.subtotal(), subtotal);
    addFigure(texts.tax(), tax);
    if (discount) addFigure(texts.discount(), *discount);
    column->addLayout(figures);
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    AppTheme::setSurface(divider, AppTheme::Surface::hairline);
    column->addWidget(divider);
    column->addLayout(addRow(texts.total(), total, true));
}

std::optional<QString> CartTotals::valueOf(const QString& label) const {
    for (const QLabel* value : findChildren<QLabel*>(QStringLiteral("CartTotalsValue")))
        if (value->property("totalsLabel").toString() == label)
            return value->property("totalsValue").toString();
    return std::nullopt;
}

CartEmptyState::CartEmptyState(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("CartEmptyState"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(
        new AppEmptyState(SellingTexts(parent).common().cartEmpty(), QString(),
                          AppIcons::glyph(AppGlyph::cart, AppTheme::color(AppTheme::Tone::muted)), this));
}

RetailCartPanel::RetailCartPanel(Services services, bool canSell, std::function<void()> pay, QWidget* parent)
    : QFrame(parent), _s(std::move(services)), _canSell(canSell), _payAction(std::move(pay)) {
    setObjectName(QStringLiteral("RetailCartPanel"));
    setProperty("card", true);
    AppTheme::setSurface(this, AppTheme::Surface::panel);
    const SellingTexts texts(parent);
    auto* column = new QVBoxLayout(this);
    // Compact around the lines, so the items being charged keep the room: six lines at 1280 x 720,
    // four at 1024 x 600.
    column->setContentsMargins(12, 10, 12, 12);
    column->setSpacing(0);
    auto* title = new QLabel(texts.common().cart(), this);
    AppTheme::setTextRole(title, AppTheme::TextRole::titleSmall);
    column->addWidget(title);
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    AppTheme::setSurface(divider, AppTheme::Surface::hairline);
    column->addSpacing(6);
    column->addWidget(divider);
    column->addSpacing(4);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("CartLines"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QScroller::grabGesture(scroll->viewport(), QScroller::LeftMouseButtonGesture);
    _linesHost = new QWidget(scroll);
    AppTheme::setSurface(_linesHost, AppTheme::Surface::transparent);
    _lines = new QVBoxLayout(_linesHost);
    _lines->setContentsMargins(2, 2, 2, 2);
    _lines->setSpacing(6);
    scroll->setWidget(_linesHost);
    column->addWidget(scroll, 1);

    _totalsSlot = new QVBoxLayout;
    _totalsSlot->setContentsMargins(0, 6, 0, 0);
    column->addLayout(_totalsSlot);
    column->addSpacing(8);
    // Discount beside pay: the pay button takes the rest of the row.
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    _discount = new DiscountButton([this] { editDiscount(); }, this);
    buttons->addWidget(_discount);
    _pay = new PayButton(
        [this] {
            if (_payAction) _payAction();
        },
        this);
    buttons->addWidget(_pay, 1);
    column->addLayout(buttons);

    connect(_s.cart.get(), &StateNotifierBase::changed, this, [this] { rebuild(); });
    rebuild();
}

QString RetailCartPanel::lineTitle(const CartItem& line, bool arabic) {
    const QString localized = (arabic ? line.nameAr : line.nameEn).trimmed();
    return localized.isEmpty() ? line.name : localized;
}

QString RetailCartPanel::lineTotalText(const CartItem& line, const QString& languageCode) {
    return FilsMoney::formatKwd(FilsArithmetic::multiply(line.effectiveUnitPriceFils(), line.quantity),
                                languageCode);
}

void RetailCartPanel::setCanSell(bool canSell) {
    _canSell = canSell;
    refreshButtons();
}

QList<CartItemTile*> currentCartTiles(const QWidget* host) {
    QList<CartItemTile*> shown;
    for (CartItemTile* tile : host->findChildren<CartItemTile*>(QString(), Qt::FindDirectChildrenOnly))
        if (!tile->property("retired").toBool()) shown << tile;
    return shown;
}

bool showsCartEmptyState(const QWidget* host) {
    for (const CartEmptyState* state :
         host->findChildren<CartEmptyState*>(QString(), Qt::FindDirectChildrenOnly))
        if (!state->property("retired").toBool()) return true;
    return false;
}

void retireCartList(QLayout* list) {
    while (QLayoutItem* item = list->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // Deleted later: the tile whose button changed the cart may still be handling its click.
            widget->setProperty("retired", true);
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
}

CartTotals* CartTotals::of(const Cart& cart, QWidget* parent) {
    const QString language = WidgetLanguage::of(parent);
    return new CartTotals(
        FilsMoney::formatKwd(cart.subtotalFils(), language), FilsMoney::formatKwd(cart.taxFils, language),
        FilsMoney::formatKwd(cart.totalFils(), language),
        cart.discountFils != 0 ? std::optional(FilsMoney::formatKwd(cart.discountFils, language))
                               : std::nullopt,
        parent);
}

QList<CartItemTile*> RetailCartPanel::tiles() const {
    return currentCartTiles(_linesHost);
}

bool RetailCartPanel::showsEmptyState() const {
    return showsCartEmptyState(_linesHost);
}

void RetailCartPanel::rebuild() {
    retireCartList(_lines);
    const Cart& cart = _s.cart->state();
    const SellingTexts texts(this);
    const bool arabic = texts.arabic();
    const QString& language = texts.languageCode();
    if (cart.items.empty()) {
        _lines->addWidget(new CartEmptyState(_linesHost), 1);
    } else {
        for (const CartItem& line : cart.items) {
            const QString key = line.lineKey();
            const std::int64_t quantity = line.quantity;
            std::weak_ptr<CartController> controller = _s.cart;
            // Each tap is one unit more or less than the line has when it runs: two quick taps
            // are two units, whatever the tile showed.
            auto increase = [this, controller, key] {
                auto run = [](RetailCartPanel* panel, std::weak_ptr<CartController> controller,
                              QString key) -> QCoro::Task<> {
                    const PageGuard guard(panel);
                    const std::shared_ptr<CartController> cart = controller.lock();
                    if (!cart) co_return;
                    const bool changed = co_await cart->changeQuantityWithLocalStock(key, 1);
                    if (!changed && guard)
                        AppToast::show(panel, SellingTexts(panel).localStockUnavailable(),
                                       ToastKind::failure);
                };
                runDetached(QStringLiteral("cart.increase"),
                            [this, run, controller, key] { return run(this, controller, key); });
            };
            auto decrease = [controller, key] {
                auto run = [](std::weak_ptr<CartController> controller, QString key) -> QCoro::Task<> {
                    if (const std::shared_ptr<CartController> cart = controller.lock())
                        co_await cart->changeQuantityWithLocalStock(key, -1);
                };
                runDetached(QStringLiteral("cart.decrease"), [=] { return run(controller, key); });
            };
            auto remove = [controller, key] {
                if (const std::shared_ptr<CartController> cart = controller.lock()) cart->removeProduct(key);
            };
            _lines->addWidget(new CartItemTile(lineTitle(line, arabic), QString::number(quantity),
                                               FilsMoney::formatKwd(line.unitPriceFils, language),
                                               lineTotalText(line, language), std::move(increase),
                                               std::move(decrease), std::move(remove), _linesHost));
        }
        _lines->addStretch(1);
    }
    if (_totals) _totals->deleteLater();
    _totals = CartTotals::of(cart, this);
    _totalsSlot->addWidget(_totals);
    refreshButtons();
}

void RetailCartPanel::refreshButtons() {
    const bool hasLines = !_s.cart->state().items.empty();
    const bool mayDiscount = _s.mayDiscount && _s.mayDiscount();
    const SellingTexts texts(this);
    _discount->setEnabled(hasLines && mayDiscount);
    // A tap on a disabled button says why (no hover on a touch screen).
    const QString noDiscount = !mayDiscount ? texts.discountNeedsPermission()
                               : !hasLines  ? texts.common().cartEmpty()
                                            : QString();
    _discount->setToolTip(noDiscount);
    static_cast<AppButton*>(_discount)->setDisabledReason(noDiscount);
    _pay->setEnabled(_canSell && hasLines);
    static_cast<AppButton*>(_pay)->setDisabledReason(!hasLines   ? texts.common().cartEmpty()
                                                     : !_canSell ? texts.common().shiftRequired()
                                                                 : QString());
}

void applyChosenDiscount(QWidget* panel, CartController& cart, std::int64_t discountFils) {
    try {
        cart.applyDiscount(discountFils);
    } catch (const AppException& error) {
        if (error.code() != CartController::discountPermissionRequired) throw;
        AppToast::show(panel, SellingTexts(panel).discountNeedsPermission(), ToastKind::failure);
    }
}

void RetailCartPanel::editDiscount() {
    if (_editingDiscount || !_discount->isEnabled()) return;
    auto run = [](RetailCartPanel* panel) -> QCoro::Task<> {
        const PageGuard guard(panel);
        const Cart cart = panel->_s.cart->state();
        std::shared_ptr<CartController> controller = panel->_s.cart;
        panel->_editingDiscount = true;
        const std::optional<Fils> chosen =
            co_await showPosDiscountEditor(panel, cart.discountFils, cart.subtotalFils());
        if (!guard) co_return;
        panel->_editingDiscount = false;
        // The permission is read again: the employee may have changed while the editor was open.
        if (chosen && panel->_s.mayDiscount && panel->_s.mayDiscount())
            applyChosenDiscount(panel, *controller, *chosen);
    };
    runDetached(QStringLiteral("cart.discount"), [run, this] { return run(this); });
}

} // namespace tpos
