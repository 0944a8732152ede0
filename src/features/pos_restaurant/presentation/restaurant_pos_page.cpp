#include "features/pos_restaurant/presentation/restaurant_pos_page.h"

#include "features/invoices/models/pos_invoice.h"

#include "core/errors/app_exception.h"
#include "core/utils/detached_task.h"
#include "core/utils/json_read.h"
#include "features/barcode/data/barcode_lookup_repository.h"
#include "features/barcode/presentation/hardware_barcode_scanner.h"
#include "features/cart/application/cart_controller.h"
#include "features/invoices/models/pos_invoice.h"
#include "features/modifiers/data/product_modifier_repository.h"
#include "features/modifiers/presentation/modifier_selection_dialog.h"
#include "features/online_orders/application/online_orders_controller.h"
#include "features/online_orders/presentation/online_order_panel.h"
#include "features/pos/presentation/product_grid_model.h"
#include "features/pos/presentation/product_grid_view.h"
#include "features/pos/presentation/selling_page_parts.h"
#include "features/pos_restaurant/application/restaurant_order_printer.h"
#include "features/pos_restaurant/application/restaurant_pos_controller.h"
#include "features/pos_restaurant/application/restaurant_print_and_hold.h"
#include "features/pos_restaurant/presentation/pos_order_type_selector.h"
#include "features/pos_restaurant/presentation/restaurant_cart_panel.h"
#include "features/pos_restaurant/presentation/restaurant_texts.h"
#include "features/register/application/pos_bootstrap_controller.h"
#include "features/shift/application/shift_status_controller.h"
#include "shared/services/printing/printers/pos_receipt_actions.h"
#include "shared/ui/router/page_guard.h"
#include "shared/ui/theme/app_theme.h"
#include "shared/ui/widgets/app_confirm_dialog.h"
#include "shared/ui/widgets/app_error.h"
#include "shared/ui/widgets/app_loading.h"
#include "shared/ui/widgets/app_toast.h"
#include "shared/ui/widgets/bidi_text.h"
#include "shared/ui/widgets/offline_banner.h"
#include "shared/ui/widgets/overlay_host.h"
#include "shared/ui/widgets/pos_scaffold.h"
#include "shared/ui/widgets/pos_split_layout.h"
#include "shared/ui/widgets/widget_language.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScroller>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace tpos {

namespace {

QString serviceLabel(ServiceType type, const AppLocalizations& common) {
    switch (type) {
    case ServiceType::dineIn: return common.dineIn();
    case ServiceType::takeaway: return common.takeaway();
    case ServiceType::delivery: return common.delivery();
    }
    return {};
}

// Each choice of the order type bar goes to the restaurant's state; the delivery fee to the cart too.
PosOrderTypeSelector::Callbacks
restaurantOrderTypeCallbacks(const std::shared_ptr<RestaurantPosController>& restaurant,
                             const std::shared_ptr<CartController>& cart) {
    PosOrderTypeSelector::Callbacks callbacks;
    callbacks.serviceTypeChanged = [restaurant, cart](ServiceType type) {
        const RestaurantPosState next = restaurant->selectServiceType(type);
        cart->applyDeliveryFee(next.deliveryFeeFils);
    };
    callbacks.tableNumberChanged = [restaurant](const QString& value) {
        restaurant->updateTableNumber(value);
    };
    callbacks.customerNameChanged = [restaurant](const QString& value) {
        restaurant->updateCustomerName(value);
    };
    callbacks.customerPhoneChanged = [restaurant](const QString& value) {
        restaurant->updateCustomerPhone(value);
    };
    callbacks.customerAddressChanged = [restaurant](const QString& value) {
        restaurant->updateCustomerAddress(value);
    };
    callbacks.customerCivilIdChanged = [restaurant](const QString& value) {
        restaurant->updateCustomerCivilId(value);
    };
    callbacks.deliveryFeeChanged = [restaurant, cart](Fils fee) {
        restaurant->updateDeliveryFeeFils(fee);
        cart->applyDeliveryFee(fee);
    };
    return callbacks;
}

} // namespace

RestaurantPosPage::RestaurantPosPage(Services services, QWidget* parent)
    // Only the shared part of `services` moves to the base; the restaurant's own services stay to be read.
    : SellingPage(std::move(services), QStringLiteral("restaurant"), parent),
      _restaurant(services.restaurant), _customers(services.customers), _orderPrinter(services.orderPrinter),
      _queueNumbers(services.queueNumbers), _printRun(services.printRun) {
    setObjectName(QStringLiteral("RestaurantPosPage"));
    connect(_restaurant.get(), &StateNotifierBase::changed, this, [this] {
        refreshOrderType();
        refreshCatalogue();
    });
    rebuild();
}

RestaurantPosPage::~RestaurantPosPage() {
    disconnect(_restaurant.get(), nullptr, this, nullptr);
    stopListening();
}

RestaurantCartPanel* RestaurantPosPage::cartPanel() const {
    return qobject_cast<RestaurantCartPanel*>(_side.data());
}

PosHeaderHeldOrder RestaurantPosPage::headerHeldOrder(const HeldCart& held, const QString& languageCode) {
    const RestaurantTexts texts(languageCode);
    const Json& context = held.restaurantContext;
    PosHeaderHeldOrder entry;
    entry.id = held.id;
    // The number its kitchen ticket and receipt carry; the label it was parked with is left out (it
    // is in the language of that moment, and every takeaway order had the same one).
    const std::optional<QString> number = PosInvoice::displayOrderNumberOf(held.cart.queueNumber);
    const QString customer = JsonRead::text(context, {"customer_name"}).value_or(QString()).trimmed();
    if (number)
        entry.title = texts.orderPrefix() + leftToRightIsland(*number);
    else if (!customer.isEmpty())
        entry.title = customer;
    else
        entry.title = texts.heldOrder() + QLatin1Char(' ') +
                      leftToRightIsland(held.createdAt.toLocal().toString(QStringLiteral("HH:mm")));
    const QString service = JsonRead::text(context, {"service_type"}).value_or(QString());
    const QString table = JsonRead::text(context, {"table_number"}).value_or(QString());
    if (service == QLatin1String("delivery"))
        entry.tag = texts.common().delivery();
    else if (service == QLatin1String("takeaway"))
        entry.tag = texts.common().takeaway();
    else if (!table.trimmed().isEmpty())
        entry.tag = texts.common().table() + QLatin1Char(' ') + table.trimmed();
    else
        entry.tag = texts.common().dineIn(); // eaten in, no table chosen
    return entry;
}

QString RestaurantPosPage::currentOrderLabel(const RestaurantPosState& state, const QString& languageCode) {
    const AppLocalizations common(languageCode);
    QStringList parts{serviceLabel(state.serviceType, common)};
    if (state.serviceType == ServiceType::dineIn && !state.tableNumber.trimmed().isEmpty())
        parts << common.table() + QLatin1Char(' ') + state.tableNumber.trimmed();
    if (!state.customerName.trimmed().isEmpty()) parts << state.customerName.trimmed();
    return parts.join(QStringLiteral(" - "));
}

void RestaurantPosPage::forgetSellingScreen() {
    _orderType = nullptr;
    _productSide = nullptr;
}

QWidget* RestaurantPosPage::buildSellingScreen() {
    const RestaurantTexts texts(this);
    auto* headerColumn = new QWidget(this);
    auto* headerLayout = new QVBoxLayout(headerColumn);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    headerLayout->setSpacing(0);

    const PageGuard guard(this);
    PosHeader::Actions actions = navigationActions();
    std::shared_ptr<RestaurantPosController> restaurant = _restaurant;
    actions.searchChanged = [restaurant](const QString& text) { restaurant->updateSearchQuery(text); };
    actions.heldInvoices = [this] { runWhileShown("heldInvoices", &RestaurantPosPage::showHeldInvoices); };
    actions.heldOrderChosen = [this, guard](const QString& id) {
        runDetached(QStringLiteral("restaurant.switchHeld"), [this, guard, id]() -> QCoro::Task<> {
            if (guard) co_await switchToHeldOrder(id);
        });
    };
    headerLayout->addWidget(buildHeader(std::move(actions), headerColumn));
    _shiftBanner = new OfflineBanner(texts.common().shiftRequired(), headerColumn);
    headerLayout->addWidget(_shiftBanner);

    // The product side: the category bar, the order type and the grid.
    _productSide = new QWidget(this);
    auto* productColumn = new QVBoxLayout(_productSide);
    productColumn->setContentsMargins(0, 0, 0, 0);
    productColumn->setSpacing(0);
    QScrollArea* railScroll = buildCategoryRail(_productSide);
    AppTheme::setSurface(railScroll, AppTheme::Surface::strip);
    AppTheme::setSurface(_rail, AppTheme::Surface::plain);
    productColumn->addWidget(railScroll);

    _orderType =
        new PosOrderTypeSelector(_customers, restaurantOrderTypeCallbacks(restaurant, _s.cart), _productSide);
    productColumn->addWidget(_orderType);

    QWidget* productArea =
        buildProductArea(PosMode::restaurantCafe, texts.noMatchingProducts(), _productSide);
    _model->setShowsStock(false);
    _grid->setObjectName(QStringLiteral("RestaurantProductGrid"));
    _grid->setTileSizing(150, 0.86);
    _grid->setContentsMargins(12, 12, 12, 12);
    auto* gridInset = new QVBoxLayout;
    gridInset->setContentsMargins(12, 12, 12, 0);
    gridInset->addWidget(productArea);
    productColumn->addLayout(gridInset, 1);

    QWidget* body = buildBody(_productSide, 390, QMargins(12, 0, 12, 12));

    auto* scaffold = new PosScaffold(body, headerColumn, {.hideSidebar = true, .fullBleed = true}, this);
    connect(_s.cart.get(), &CartController::heldCartsChanged, _header, [this] { refreshHeldOrders(); });
    refreshHeldOrders();
    refreshCatalogue();
    refreshOrderType();
    refreshSidePanel();
    refreshState();
    startScanner();
    return scaffold;
}

void RestaurantPosPage::refreshHeldOrders() {
    const PageGuard guard(this);
    std::shared_ptr<CartController> cart = _s.cart;
    runDetached(QStringLiteral("restaurant.heldOrders"), [this, guard, cart]() -> QCoro::Task<> {
        const std::vector<HeldCart> held = co_await cart->heldCarts();
        if (!guard || !_header) co_return;
        const QString language = RestaurantTexts(this).languageCode();
        std::vector<PosHeaderHeldOrder> entries;
        for (const HeldCart& entry : held)
            entries.push_back(headerHeldOrder(entry, language));
        _header->setHeldCount(static_cast<int>(held.size()));
        _header->setHeldOrders(std::move(entries));
    });
}

std::optional<QString> RestaurantPosPage::shownCategory() const {
    return _restaurant->state().categoryId;
}

QString RestaurantPosPage::shownSearch() const {
    return _restaurant->state().searchQuery;
}

void RestaurantPosPage::chooseCategory(std::optional<QString> categoryId) {
    _restaurant->selectCategory(std::move(categoryId));
}

void RestaurantPosPage::catalogueChanged(const PosBootstrap&) {
    if (_header) _header->setSearchQuery(shownSearch());
}

void RestaurantPosPage::refreshOrderType() {
    if (_orderType) _orderType->setState(_restaurant->state());
}

void RestaurantPosPage::sellingStateChanged(bool selling, bool locked) {
    // The product side is drawn but takes no input.
    _productSide->setAttribute(Qt::WA_TransparentForMouseEvents, locked);
    if (RestaurantCartPanel* panel = cartPanel()) panel->setCanSell(selling);
}

QWidget* RestaurantPosPage::buildCartPanel(QWidget* host) {
    RestaurantCartPanel::Services panel;
    panel.cart = _s.cart;
    panel.context = _s.context;
    panel.modifiers = _s.modifiers;
    panel.printRun = _printRun;
    QPointer<RestaurantPosPage> page(this);
    panel.mayDiscount = [page] { return page && page->mayGiveDiscounts(); };
    return new RestaurantCartPanel(
        std::move(panel), canSell(), [this] { openPayment(); },
        [this] { runWhileShown("hold", &RestaurantPosPage::holdCurrentOrder); },
        [this] { runWhileShown("clear", &RestaurantPosPage::clearCart); }, host);
}

bool RestaurantPosPage::tryAddProduct(const PosProduct& product, std::vector<Json> modifiers) {
    if (!product.available()) {
        AppToast::show(this, RestaurantTexts(this).common().t(QStringLiteral("unavailable")),
                       ToastKind::failure);
        return false;
    }
    _s.cart->addProduct(product, std::move(modifiers));
    return true;
}

QCoro::Task<> RestaurantPosPage::selectProduct(PosProduct product) {
    if (_loadingProductId || _holding) co_return;
    if (!product.available()) {
        AppToast::show(this, RestaurantTexts(this).common().t(QStringLiteral("unavailable")),
                       ToastKind::failure);
        co_return;
    }
    if (!product.hasModifiers()) {
        tryAddProduct(product);
        co_return;
    }
    const PageGuard guard(this);
    _loadingProductId = product.id();
    refreshState();
    auto finish = [this, guard] {
        if (!guard) return;
        _loadingProductId.reset();
        refreshState();
    };
    try {
        std::vector<ProductModifierGroup> groups;
        try {
            groups = co_await _s.modifiers->groupsForProduct(product.id());
        } catch (const std::exception&) {
            groups.clear(); // a failed fetch counts as no groups
        }
        if (!guard) co_return;
        if (groups.empty()) {
            finish();
            tryAddProduct(product);
            co_return;
        }
        const std::optional<std::vector<Json>> chosen =
            co_await showModifierSelectionDialog(this, std::move(groups), product.displayName(locale()));
        if (!guard) co_return;
        finish();
        if (chosen) tryAddProduct(product, *chosen);
    } catch (...) {
        finish();
        throw;
    }
}

QCoro::Task<> RestaurantPosPage::codeNotFound(QString code) {
    AppToast::show(this,
                   RestaurantTexts(this).common().productNotFound() + QStringLiteral(": ") +
                       leftToRightIsland(code),
                   ToastKind::failure);
    co_return;
}

QCoro::Task<> RestaurantPosPage::productScanned(ProductLookupResult found) {
    co_await selectProduct(std::move(found.product));
}

bool RestaurantPosPage::refuseWhileHolding() {
    if (!_holding) return false;
    AppToast::show(this, RestaurantTexts(this).printAndHoldRunning(), ToastKind::failure);
    return true;
}

QCoro::Task<> RestaurantPosPage::holdCurrentOrder() {
    if (_holding || _switchingHeldOrder) co_return;
    const PageGuard guard(this);
    RestaurantOrderContext order;
    order.registerContext = _s.context->current();
    order.employee = _s.activeEmployee ? _s.activeEmployee() : std::nullopt;
    order.shiftId = _s.shift->state().shiftId;
    order.order = _restaurant->state();
    const RestaurantTexts texts(this);
    order.languageCode = texts.languageCode();
    RestaurantPrintAndHold::Collaborators parts;
    parts.cart = _s.cart;
    parts.restaurant = _restaurant;
    parts.printer = _orderPrinter;
    parts.queueNumbers = _queueNumbers;
    parts.clock = _s.clock;
    // Until the order is parked the screen takes no input for it: a line added now would be on no
    // ticket, and a switch would make another order current under this one's tickets.
    _holding = true;
    refreshState();
    const auto ends = qScopeGuard([this, guard] {
        if (!guard) return;
        _holding = false;
        refreshState();
    });
    QString failure;
    RestaurantPrintAndHold::Result result;
    try {
        // A ticket of this order that may be on paper in part is sent again only when the cashier,
        // having checked with the kitchen, says so; a question dismissed holds nothing.
        const std::optional<std::vector<QString>> sendAgain = co_await askToSendAgain();
        if (!guard || !sendAgain) co_return;
        order.sendAgain = *sendAgain;
        result = co_await RestaurantPrintAndHold(std::move(parts)).run(std::move(order));
    } catch (const std::exception& error) {
        failure = errorDisplayText(error, WidgetLanguage::of(this));
    }
    if (!guard) co_return;
    if (!failure.isEmpty()) {
        AppToast::show(this, texts.printAndHoldFailed() + failure, ToastKind::failure);
        co_return;
    }
    // The order is parked either way; what no printer took is said, as the header's reprint does,
    // so the cashier does not wait at the kitchen for a ticket that never comes.
    const QString unprinted = texts.heldWithoutPrinter(result.kitchenUnsent, result.copyWithoutPrinter);
    if (!unprinted.isEmpty()) AppToast::show(this, unprinted, ToastKind::warning);
}

QCoro::Task<std::optional<std::vector<QString>>> RestaurantPosPage::askToSendAgain() {
    const std::optional<QString> order = _s.cart->state().sessionId;
    std::vector<QString> ids;
    if (!order) co_return ids;
    const PageGuard guard(this);
    std::shared_ptr<RestaurantOrderPrinter> printer = _orderPrinter;
    const std::vector<RestaurantOrderPrinter::TicketInDoubt> inDoubt =
        co_await printer->ticketsInDoubt(*order);
    if (!guard) co_return std::nullopt;
    if (inDoubt.empty()) co_return ids;
    const RestaurantTexts texts(this);
    QStringList names;
    for (const RestaurantOrderPrinter::TicketInDoubt& ticket : inDoubt) {
        ids.push_back(ticket.id);
        const QString name = ownDirectionIsland(ticket.printer);
        if (!ticket.printer.isEmpty() && !names.contains(name)) names << name;
    }
    ConfirmDialogOptions options;
    options.confirmLabel = texts.kitchenSendAgain();
    options.cancelLabel = texts.kitchenDoNotSendAgain();
    auto asking = showAppConfirmDialog(this, texts.kitchenMayHavePart(names.join(texts.listSeparator())),
                                       texts.kitchenMayHavePartTitle(), options);
    const std::optional<bool> answer = co_await std::move(asking);
    if (!guard || !answer) co_return std::nullopt;
    if (!*answer) ids.clear();
    co_return ids;
}

QCoro::Task<> RestaurantPosPage::switchToHeldOrder(QString heldOrderId) {
    if (refuseWhileHolding() || _switchingHeldOrder) co_return;
    _switchingHeldOrder = true;
    const PageGuard guard(this);
    const auto ends = qScopeGuard([this, guard] {
        if (guard) _switchingHeldOrder = false;
    });
    const RestaurantTexts texts(this);
    const RestaurantPosState state = _restaurant->state();
    std::shared_ptr<CartController> cart = _s.cart;
    std::shared_ptr<RestaurantPosController> restaurant = _restaurant;
    QString failure;
    try {
        const std::optional<HeldCart> opened = co_await cart->switchToHeld(
            heldOrderId, currentOrderLabel(state, texts.languageCode()), state.toHeldContext());
        if (opened) restaurant->restoreHeldContext(opened->restaurantContext);
    } catch (const std::exception& error) {
        failure = errorDisplayText(error, WidgetLanguage::of(this));
    }
    if (!guard) co_return;
    if (!failure.isEmpty()) AppToast::show(this, texts.heldOrderFailed() + failure, ToastKind::failure);
}

QCoro::Task<> RestaurantPosPage::showHeldInvoices() {
    if (refuseWhileHolding()) co_return;
    const PageGuard guard(this);
    std::shared_ptr<CartController> cart = _s.cart;
    // Each order as the header's list names it: its number, else its customer, with its table or
    // the way it is served, in the screen's language.
    const std::optional<QString> chosen = co_await SellingPageParts::chooseHeldCart(
        this, cart, [](const HeldCart& held, const QString& language) {
            return headerHeldOrder(held, language).caption();
        });
    if (!chosen || !guard) co_return;
    co_await switchToHeldOrder(*chosen);
}

QCoro::Task<> RestaurantPosPage::clearCart() {
    const PageGuard guard(this);
    const RestaurantTexts texts(this);
    ConfirmDialogOptions options;
    options.confirmLabel = texts.common().t(QStringLiteral("clearCartAction"));
    options.cancelLabel = texts.common().cancel();
    options.destructive = true;
    const std::optional<bool> yes =
        co_await showAppConfirmDialog(this, texts.common().t(QStringLiteral("clearCartConfirm")),
                                      texts.common().t(QStringLiteral("clearCartTitle")), options);
    if (yes != true || !guard) co_return;
    std::shared_ptr<CartController> cart = _s.cart;
    std::shared_ptr<RestaurantPosController> restaurant = _restaurant;
    co_await cart->clear();
    // The order type strip keeps the delivery and its fee: the next order is charged what it shows.
    if (restaurant->state().deliveryFeeFils > 0) cart->applyDeliveryFee(restaurant->state().deliveryFeeFils);
}

} // namespace tpos
