#include "features/pos/presentation/cart_page.h"

#include "core/money/fils_arithmetic.h"
#include "core/money/fils_money.h"
#include "core/utils/detached_task.h"
#include "features/cart/application/cart_controller.h"
#include "features/pos/presentation/cart_parts.h"
#include "features/pos/presentation/selling_texts.h"
#include "shared/ui/router/page_guard.h"
#include "shared/ui/router/route_paths.h"
#include "shared/ui/router/router_view.h"
#include "shared/ui/theme/app_theme.h"
#include "shared/ui/widgets/app_button.h"
#include "shared/ui/widgets/page_parts.h"
#include "shared/ui/widgets/pos_scaffold.h"
#include "shared/ui/widgets/widget_language.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tpos {

CartPage::CartPage(Services services, QWidget* parent) : QWidget(parent), _s(std::move(services)) {
    setObjectName(QStringLiteral("CartPage"));
    const SellingTexts texts(parent);
    auto* body = new QWidget(this);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto* heading = new QLabel(texts.common().cart(), body);
    AppTheme::setTextRole(heading, AppTheme::TextRole::headline);
    column->addWidget(heading);
    QScrollArea* scroll = PageParts::scrollingColumn(body, &_linesLayout, 2, 8);
    _lines = scroll->widget();
    column->addWidget(scroll, 1);
    _totalsSlot = new QVBoxLayout;
    column->addLayout(_totalsSlot);
    _pay = new PayButton(
        [this] {
            const PageGuard guard(this);
            runDetached(QStringLiteral("cart.pay"), [this, guard]() -> QCoro::Task<> {
                if (guard) co_await openPayment();
            });
        },
        body);
    column->addWidget(_pay);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new PosScaffold(body, nullptr, {}, this));
    connect(_s.cart.get(), &StateNotifierBase::changed, this, [this] { rebuild(); });
    rebuild();
}

QList<CartItemTile*> CartPage::tiles() const {
    return currentCartTiles(_lines);
}

bool CartPage::showsEmptyState() const {
    return showsCartEmptyState(_lines);
}

void CartPage::rebuild() {
    retireCartList(_linesLayout);
    const Cart& cart = _s.cart->state();
    std::weak_ptr<CartController> controller = _s.cart;
    const QString language = WidgetLanguage::of(this);
    if (cart.items.empty()) _linesLayout->addWidget(new CartEmptyState(_lines), 1);
    for (const CartItem& line : cart.items) {
        const QString key = line.lineKey();
        const std::int64_t quantity = line.quantity;
        auto change = [controller, key](std::int64_t next) {
            if (const std::shared_ptr<CartController> cart = controller.lock())
                cart->updateQuantity(key, next);
        };
        _linesLayout->addWidget(new CartItemTile(
            line.name, QString::number(quantity), FilsMoney::formatKwd(line.unitPriceFils, language),
            FilsMoney::formatKwd(FilsArithmetic::multiply(line.effectiveUnitPriceFils(), quantity), language),
            [change, quantity] { change(quantity + 1); }, [change, quantity] { change(quantity - 1); },
            [controller, key] {
                if (const std::shared_ptr<CartController> cart = controller.lock()) cart->removeProduct(key);
            },
            _lines));
    }
    if (!cart.items.empty()) _linesLayout->addStretch(1);
    if (_totals) _totals->deleteLater();
    _totals = CartTotals::of(cart, this);
    _totalsSlot->addWidget(_totals);
    _pay->setEnabled(!cart.items.empty());
}

QCoro::Task<> CartPage::openPayment() {
    if (_paying || _s.cart->state().items.empty()) co_return;
    _paying = true;
    const PageGuard guard(this);
    PaymentDialog::Services services = _s.payment;
    if (!services.cart) services.cart = _s.cart;
    co_await showPaymentDialog(this, std::move(services), false);
    if (!guard) co_return;
    _paying = false;
    if (!_s.cart->state().items.empty()) co_return;
    if (_s.navigate) {
        _s.navigate(RoutePaths::receipt);
    } else if (RouterView* router = RouterView::of(this)) {
        if (router->isShowing(this)) router->go(RoutePaths::receipt);
    }
}

} // namespace tpos
