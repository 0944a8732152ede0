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
#include "features/pos/presentation/retail_product_grid.h"
#include "features/pos/presentation/selling_page_parts.h"
#include "features/pos_restaurant/application/restaurant_pos_controller.h"
#include "features/pos_restaurant/application/restaurant_print_and_hold.h"
#include "features/pos_restaurant/presentation/pos_order_type_selector.h"
#include "features/pos_restaurant/presentation/restaurant_cart_panel.h"
#include "features/pos_restaurant/presentation/restaurant_texts.h"
#include "features/register/application/pos_bootstrap_controller.h"
#include "features/shift/application/shift_status_controller.h"
#include "shared/services/printing/printers/pos_receipt_actions.h"
#include "shared/ui/widgets/app_confirm_dialog.h"
#include "shared/ui/widgets/app_error.h"
#include "shared/ui/widgets/app_loading.h"
#include "shared/ui/widgets/app_toast.h"
#include "shared/ui/widgets/bidi_text.h"
#include "shared/ui/widgets/offline_banner.h"
#include "shared/ui/widgets/overlay_host.h"
#include "shared/ui/widgets/pos_scaffold.h"
#include "shared/ui/widgets/pos_split_layout.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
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

} // namespace

RestaurantPosPage::RestaurantPosPage(Services services, QWidget* parent) : QWidget(parent), _s(std::move(services)) {
    setObjectName(QStringLiteral("RestaurantPosPage"));
    setFocusPolicy(Qt::StrongFocus);
    _root = new QVBoxLayout(this);
    _root->setContentsMargins(0, 0, 0, 0);
    connect(_s.context.get(), &StateNotifierBase::changed, this, [this] { rebuild(); });
    connect(_s.shift.get(), &StateNotifierBase::changed, this, [this] { refreshState(); });
    connect(_s.restaurant.get(), &StateNotifierBase::changed, this, [this] {
        refreshOrderType();
        refreshCatalogue();
    });
    if (_s.onlineOrders)
        connect(_s.onlineOrders.get(), &StateNotifierBase::changed, this, [this] { refreshSidePanel(); });
    if (_s.employeeChanges)
        connect(_s.employeeChanges.get(), &StateNotifierBase::changed, this, [this] { refreshState(); });
    rebuild();
}

RestaurantPosPage::~RestaurantPosPage() = default;

bool RestaurantPosPage::canSell() const {
    return SellingPageParts::canSell(*_s.context, *_s.shift);
}

bool RestaurantPosPage::orderSelected() const {
    return SellingPageParts::websiteOrderSelected(_s.onlineOrders.get());
}

bool RestaurantPosPage::mayGiveDiscounts() const {
    return SellingPageParts::mayGiveDiscounts(_s.activeEmployee);
}

RestaurantCartPanel* RestaurantPosPage::cartPanel() const {
    return qobject_cast<RestaurantCartPanel*>(_side.data());
}

void RestaurantPosPage::navigate(const QString& location) {
    SellingPageParts::navigate(this, _s.navigate, location);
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
        entry.tag = texts.common().table() + QLatin1Char(' ') + table;
    else
        entry.tag = texts.common().table();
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

void RestaurantPosPage::rebuild() {
    const PosBootstrapState& state = _s.context->state();
    const int kind = static_cast<int>(state.kind());
    if (kind == _shownKind && state.kind() == PosBootstrapState::Kind::data) {
        refreshCatalogue();
        return;
    }
    _shownKind = kind;
    delete _scanner;
    _scanner = nullptr;
    if (_screen) _screen->deleteLater();
    _header = nullptr;
    _orderType = nullptr;
    _grid = nullptr;
    _model = nullptr;
    _split = nullptr;
    _side = nullptr;
    _sideSlot = nullptr;
    _railRow = nullptr;
    _sideOrder.reset();
    _screen = SellingPageParts::contextStateScreen(_s.context, RestaurantTexts(this).common().loading(),
                                                   QStringLiteral("restaurant.refreshContext"), this);
    if (!_screen) _screen = buildSellingScreen();
    _root->addWidget(_screen);
}

QWidget* RestaurantPosPage::buildSellingScreen() {
    const RestaurantTexts texts(this);
    auto* headerColumn = new QWidget(this);
    auto* headerLayout = new QVBoxLayout(headerColumn);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    headerLayout->setSpacing(0);

    QPointer<RestaurantPosPage> page(this);
    PosHeader::Actions actions;
    std::shared_ptr<RestaurantPosController> restaurant = _s.restaurant;
    actions.searchChanged = [restaurant](const QString& text) { restaurant->updateSearchQuery(text); };
    // Only the pages the employee may open are offered: no icon leads to the refusal page.
    const DashboardQuickActions offered = SellingPageParts::navigationOffered(_s.activeEmployee, _s.shift);
    if (offered.shift) actions.closeShift = [this] { navigate(QStringLiteral("/shift")); };
    actions.heldInvoices = [page] {
        runDetached(QStringLiteral("restaurant.heldInvoices"), [page]() -> QCoro::Task<> {
            if (page) co_await page->showHeldInvoices();
        });
    };
    actions.heldOrderChosen = [page](const QString& id) {
        runDetached(QStringLiteral("restaurant.switchHeld"), [page, id]() -> QCoro::Task<> {
            if (page) co_await page->switchToHeldOrder(id);
        });
    };
    if (offered.invoices) actions.recentReceipts = [this] { navigate(QStringLiteral("/invoices")); };
    if (offered.syncNow) actions.sync = [this] { navigate(QStringLiteral("/sync")); };
    if (offered.printers) actions.printerSettings = [this] { navigate(QStringLiteral("/settings")); };
    actions.home = [this] { navigate(QStringLiteral("/dashboard")); };
    PosHeader::Services headerServices;
    headerServices.onlineOrders = _s.onlineOrders;
    std::shared_ptr<PosBootstrapController> context = _s.context;
    headerServices.registerContext = [context] { return context->current(); };
    headerServices.receipts = _s.receipts;
    _header = new PosHeader(QStringLiteral("restaurant"), _s.restaurant->state().searchQuery, std::move(actions),
                            std::move(headerServices), headerColumn);
    headerLayout->addWidget(_header);
    _shiftBanner = new OfflineBanner(texts.common().shiftRequired(), headerColumn);
    headerLayout->addWidget(_shiftBanner);

    // The product side: the category bar, the order type and the grid.
    _productSide = new QWidget(this);
    auto* productColumn = new QVBoxLayout(_productSide);
    productColumn->setContentsMargins(0, 0, 0, 0);
    productColumn->setSpacing(0);
    auto* railScroll = new QScrollArea(_productSide);
    railScroll->setObjectName(QStringLiteral("CategoryRail"));
    railScroll->setFixedHeight(56);
    railScroll->setWidgetResizable(true);
    railScroll->setFrameShape(QFrame::NoFrame);
    railScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    railScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    railScroll->setStyleSheet(QStringLiteral("QScrollArea { background: white; border-bottom: 1px solid #E5E5EA; }"));
    QScroller::grabGesture(railScroll->viewport(), QScroller::LeftMouseButtonGesture);
    _rail = new QWidget(railScroll);
    _rail->setStyleSheet(QStringLiteral("background: white;"));
    _railRow = new QHBoxLayout(_rail);
    _railRow->setContentsMargins(12, 6, 12, 6);
    _railRow->setSpacing(8);
    railScroll->setWidget(_rail);
    productColumn->addWidget(railScroll);

    PosOrderTypeSelector::Callbacks callbacks;
    std::shared_ptr<CartController> cart = _s.cart;
    callbacks.serviceTypeChanged = [restaurant, cart](ServiceType type) {
        const RestaurantPosState next = restaurant->selectServiceType(type);
        cart->applyDeliveryFee(next.deliveryFeeFils);
    };
    callbacks.tableNumberChanged = [restaurant](const QString& value) { restaurant->updateTableNumber(value); };
    callbacks.customerNameChanged = [restaurant](const QString& value) { restaurant->updateCustomerName(value); };
    callbacks.customerPhoneChanged = [restaurant](const QString& value) { restaurant->updateCustomerPhone(value); };
    callbacks.customerAddressChanged = [restaurant](const QString& value) { restaurant->updateCustomerAddress(value); };
    callbacks.customerCivilIdChanged = [restaurant](const QString& value) { restaurant->updateCustomerCivilId(value); };
    callbacks.deliveryFeeChanged = [restaurant, cart](Fils fee) {
        restaurant->updateDeliveryFeeFils(fee);
        cart->applyDeliveryFee(fee);
    };
    _orderType = new PosOrderTypeSelector(_s.customers, std::move(callbacks), _productSide);
    productColumn->addWidget(_orderType);

    const std::optional<PosBootstrap> bootstrap = _s.context->current();
    _model = new RetailProductModel(this);
    _model->setTexts(locale(), texts.productUnavailable(), texts.productOptions());
    _model->setShowsStock(false);
    _delegate = new RetailProductDelegate(bootstrap ? bootstrap->posMode : PosMode::restaurantCafe, _s.images, this);
    auto* productArea = new QWidget(_productSide);
    _products = new QStackedLayout(productArea);
    _grid = new RetailProductGridView(_model, _delegate, productArea);
    _grid->setObjectName(QStringLiteral("RestaurantProductGrid"));
    _grid->setTileSizing(150, 0.86);
    _grid->setContentsMargins(12, 12, 12, 12);
    connect(_grid, &RetailProductGridView::productTapped, this, [this](int row) { tapProduct(row); });
    auto* noProducts = new QLabel(texts.noMatchingProducts(), productArea);
    noProducts->setAlignment(Qt::AlignCenter);
    noProducts->setWordWrap(true);
    noProducts->setObjectName(QStringLiteral("NoMatchingProducts"));
    noProducts->setStyleSheet(QStringLiteral("color: #8E8E93; font-weight: 700; font-size: 15px;"));
    _noProducts = noProducts;
    _products->addWidget(_grid);
    _products->addWidget(_noProducts);
    auto* gridInset = new QVBoxLayout;
    gridInset->setContentsMargins(12, 12, 12, 0);
    gridInset->addWidget(productArea);
    productColumn->addLayout(gridInset, 1);

    _sideHost = new QWidget(this);
    _sideSlot = new QVBoxLayout(_sideHost);
    _sideSlot->setContentsMargins(0, 0, 0, 0);
    auto* body = new QWidget(this);
    auto* bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(12, 0, 12, 12);
    _split = new PosSplitLayout(_productSide, _sideHost, 390, 1440, _s.cart.get(), body);
    bodyLayout->addWidget(_split);

    auto* scaffold = new PosScaffold(body, headerColumn, true, true, this);
    connect(_s.cart.get(), &CartController::heldCartsChanged, _header, [this] { refreshHeldOrders(); });
    refreshHeldOrders();
    refreshCatalogue();
    refreshOrderType();
    refreshSidePanel();
    refreshState();

    _scanner = new HardwareBarcodeScanner(
        this,
        [page](QString code) -> QCoro::Task<> {
            if (page && !page->orderSelected()) co_await page->submitScannedBarcode(std::move(code));
        },
        _s.clock);
    // No scan lands while print and hold sends the order: it would be on no ticket.
    _scanner->setPausedWhen([page] { return !page || page->_holding || OverlayHost::isModalOpen(page); });
    return scaffold;
}

void RestaurantPosPage::refreshHeldOrders() {
    QPointer<RestaurantPosPage> page(this);
    std::shared_ptr<CartController> cart = _s.cart;
    runDetached(QStringLiteral("restaurant.heldOrders"), [page, cart]() -> QCoro::Task<> {
        const std::vector<HeldCart> held = co_await cart->heldCarts();
        if (!page || !page->_header) co_return;
        const QString language = RestaurantTexts(page).languageCode();
        std::vector<PosHeaderHeldOrder> entries;
        for (const HeldCart& entry : held) entries.push_back(headerHeldOrder(entry, language));
        page->_header->setHeldCount(static_cast<int>(held.size()));
        page->_header->setHeldOrders(std::move(entries));
    });
}

void RestaurantPosPage::refreshCatalogue() {
    if (!_model) return;
    const std::optional<PosBootstrap> bootstrap = _s.context->current();
    if (!bootstrap) return;
    _model->setCatalogue(bootstrap->products, bootstrap->categories);
    const RestaurantPosState& state = _s.restaurant->state();
    _model->setFilter(state.categoryId, state.searchQuery);
    if (_header) _header->setSearchQuery(state.searchQuery);
    _products->setCurrentWidget(_model->count() == 0 ? _noProducts : static_cast<QWidget*>(_grid));
    rebuildCategoryRail();
}

void RestaurantPosPage::rebuildCategoryRail() {
    if (!_railRow) return;
    while (QLayoutItem* item = _railRow->takeAt(0)) {
        if (QWidget* widget = item->widget()) widget->deleteLater();
        delete item;
    }
    const std::optional<PosBootstrap> bootstrap = _s.context->current();
    const RestaurantTexts texts(this);
    const std::optional<QString> selected = _s.restaurant->state().categoryId;
    std::shared_ptr<RestaurantPosController> restaurant = _s.restaurant;
    QPushButton* all = SellingPageParts::categoryChip(texts.common().allProducts(), QColor(0x00, 0x7A, 0xFF), !selected, _rail);
    connect(all, &QPushButton::clicked, this, [restaurant] { restaurant->selectCategory(std::nullopt); });
    _railRow->addWidget(all);
    if (bootstrap) {
        for (const PosCategory& category : bootstrap->categories) {
            const QString id = category.id;
            QPushButton* chip = SellingPageParts::categoryChip(category.displayName(locale()),
                                                               SellingPageParts::categoryChipColor(id), selected == id, _rail);
            connect(chip, &QPushButton::clicked, this, [restaurant, id] { restaurant->selectCategory(id); });
            _railRow->addWidget(chip);
        }
    }
    _railRow->addStretch(1);
}

QList<QAbstractButton*> RestaurantPosPage::categoryChips() const {
    QList<QAbstractButton*> chips;
    if (!_railRow) return chips;
    for (int i = 0; i < _railRow->count(); ++i)
        if (auto* chip = qobject_cast<QAbstractButton*>(_railRow->itemAt(i)->widget())) chips << chip;
    return chips;
}

void RestaurantPosPage::refreshOrderType() {
    if (_orderType) _orderType->setState(_s.restaurant->state());
}

void RestaurantPosPage::refreshState() {
    if (!_model) return;
    const bool selling = canSell();
    // A chosen website order, or print and hold under way: the products take no tap.
    const bool locked = orderSelected() || _holding;
    _shiftBanner->setVisible(!selling);
    _model->setState(selling, _loadingProductId, locked);
    // The product side is drawn but takes no input.
    _productSide->setAttribute(Qt::WA_TransparentForMouseEvents, locked);
    if (RestaurantCartPanel* panel = cartPanel()) panel->setCanSell(selling);
}

void RestaurantPosPage::refreshSidePanel() {
    if (!_sideSlot) return;
    const std::optional<OnlineOrdersState> state = _s.onlineOrders ? _s.onlineOrders->current() : std::nullopt;
    const std::optional<OnlineOrder> order = state ? state->selected : std::nullopt;
    const std::optional<std::int64_t> id = order ? std::optional(order->id) : std::nullopt;
    if (_side && id == _sideOrder) {
        refreshState();
        return;
    }
    if (_side) _side->deleteLater();
    _sideOrder = id;
    if (order) {
        _side = new OnlineOrderPanel(*order, _s.onlineOrders, _sideHost);
    } else {
        RestaurantCartPanel::Services panel;
        panel.cart = _s.cart;
        panel.context = _s.context;
        panel.modifiers = _s.modifiers;
        QPointer<RestaurantPosPage> page(this);
        panel.mayDiscount = [page] { return page && page->mayGiveDiscounts(); };
        _side = new RestaurantCartPanel(
            std::move(panel), canSell(), [this] { openPayment(); },
            [page] {
                runDetached(QStringLiteral("restaurant.hold"), [page]() -> QCoro::Task<> {
                    if (page) co_await page->holdCurrentOrder();
                });
            },
            [page] {
                runDetached(QStringLiteral("restaurant.clear"), [page]() -> QCoro::Task<> {
                    if (page) co_await page->clearCart();
                });
            },
            _sideHost);
    }
    _sideSlot->addWidget(_side);
    refreshState();
}

void RestaurantPosPage::tapProduct(int position) {
    if (_holding || !_model || position < 0 || position >= _model->count() || !_model->isTappable(position)) return;
    PosProduct product = _model->productAt(position);
    QPointer<RestaurantPosPage> page(this);
    runDetached(QStringLiteral("restaurant.selectProduct"), [page, product]() -> QCoro::Task<> {
        if (page) co_await page->selectProduct(product);
    });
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
    QPointer<RestaurantPosPage> page(this);
    _loadingProductId = product.id();
    refreshState();
    auto finish = [page] {
        if (!page) return;
        page->_loadingProductId.reset();
        page->refreshState();
    };
    try {
        std::vector<ProductModifierGroup> groups;
        try {
            groups = co_await _s.modifiers->groupsForProduct(product.id());
        } catch (const std::exception&) {
            groups.clear(); // a failed fetch counts as no groups
        }
        if (!page) co_return;
        if (groups.empty()) {
            finish();
            tryAddProduct(product);
            co_return;
        }
        const std::optional<std::vector<Json>> chosen =
            co_await showModifierSelectionDialog(this, std::move(groups), product.displayName(locale()));
        if (!page) co_return;
        finish();
        if (chosen) tryAddProduct(product, *chosen);
    } catch (...) {
        finish();
        throw;
    }
}

QCoro::Task<> RestaurantPosPage::submitScannedBarcode(QString code) {
    code = code.trimmed();
    if (code.isEmpty() || orderSelected()) co_return;
    QPointer<RestaurantPosPage> page(this);
    std::shared_ptr<BarcodeLookupRepository> barcodes = _s.barcodes;
    std::optional<ProductLookupResult> found;
    QString failure;
    try {
        found = co_await barcodes->findByBarcode(code);
    } catch (const std::exception& error) {
        // The server's "not found" reads as not found; any other failure says why.
        if (!SellingPageParts::isProductNotFound(error)) failure = errorDisplayText(error);
    }
    if (!page) co_return;
    const RestaurantTexts texts(this);
    if (!failure.isEmpty()) {
        AppToast::show(this, texts.barcodeLookupFailed(leftToRightIsland(code)) + failure,
                       ToastKind::failure);
        co_return;
    }
    if (!found) {
        AppToast::show(this, texts.common().productNotFound() + QStringLiteral(": ") + leftToRightIsland(code),
                       ToastKind::failure);
        co_return;
    }
    co_await selectProduct(found->product);
}

void RestaurantPosPage::keyPressEvent(QKeyEvent* event) {
    QPointer<RestaurantPosPage> page(this);
    const bool taken = SellingPageParts::handleFunctionKeys(
        this, event, [this] { openPayment(); },
        [page] {
            runDetached(QStringLiteral("restaurant.heldInvoices"), [page]() -> QCoro::Task<> {
                if (page) co_await page->showHeldInvoices();
            });
        },
        [page] {
            runDetached(QStringLiteral("restaurant.refunds"), [page]() -> QCoro::Task<> {
                if (page) co_await page->showRefundEntry();
            });
        });
    if (!taken) QWidget::keyPressEvent(event);
}

bool RestaurantPosPage::refuseWhileHolding() {
    if (!_holding) return false;
    AppToast::show(this, RestaurantTexts(this).printAndHoldRunning(), ToastKind::failure);
    return true;
}

void RestaurantPosPage::openPayment() {
    if (refuseWhileHolding()) return;
    if (_paying || orderSelected() || !canSell() || _s.cart->state().items.empty()) return;
    if (OverlayHost::isModalOpen(this)) return;
    QPointer<RestaurantPosPage> page(this);
    runDetached(QStringLiteral("restaurant.pay"), [page]() -> QCoro::Task<> {
        if (page) co_await page->pay();
    });
}

QCoro::Task<> RestaurantPosPage::pay() {
    _paying = true;
    QPointer<RestaurantPosPage> page(this);
    // Whatever ends the payment (a failure after a saved sale too), the pay key works again.
    struct PayingEnds {
        QPointer<RestaurantPosPage> page;
        ~PayingEnds() {
            if (page) page->_paying = false;
        }
    } ends{page};
    co_await SellingPageParts::payCurrentCart(this, _s.payment, _s.context, _s.cart, _s.receipts,
                                              [page](const QString& location) {
                                                  if (page) page->navigate(location);
                                              });
}

QCoro::Task<> RestaurantPosPage::holdCurrentOrder() {
    if (_holding || _switchingHeldOrder) co_return;
    QPointer<RestaurantPosPage> page(this);
    RestaurantOrderContext order;
    order.registerContext = _s.context->current();
    order.employee = _s.activeEmployee ? _s.activeEmployee() : std::nullopt;
    order.shiftId = _s.shift->state().shiftId;
    order.order = _s.restaurant->state();
    const RestaurantTexts texts(this);
    order.languageCode = texts.languageCode();
    RestaurantPrintAndHold::Collaborators parts;
    parts.cart = _s.cart;
    parts.restaurant = _s.restaurant;
    parts.printer = _s.orderPrinter;
    parts.queueNumbers = _s.queueNumbers;
    parts.clock = _s.clock;
    // Until the order is parked the screen takes no input for it: a line added now would be on no
    // ticket, and a switch would make another order current under this one's tickets.
    _holding = true;
    refreshState();
    struct HoldingEnds {
        QPointer<RestaurantPosPage> page;
        ~HoldingEnds() {
            if (!page) return;
            page->_holding = false;
            page->refreshState();
        }
    } ends{page};
    QString failure;
    try {
        co_await RestaurantPrintAndHold(std::move(parts)).run(std::move(order));
    } catch (const std::exception& error) {
        failure = errorDisplayText(error);
    }
    if (!page) co_return;
    if (!failure.isEmpty()) AppToast::show(this, texts.printAndHoldFailed() + failure, ToastKind::failure);
}

QCoro::Task<> RestaurantPosPage::switchToHeldOrder(QString heldOrderId) {
    if (refuseWhileHolding() || _switchingHeldOrder) co_return;
    _switchingHeldOrder = true;
    QPointer<RestaurantPosPage> page(this);
    struct SwitchingEnds {
        QPointer<RestaurantPosPage> page;
        ~SwitchingEnds() {
            if (page) page->_switchingHeldOrder = false;
        }
    } ends{page};
    const RestaurantTexts texts(this);
    const RestaurantPosState state = _s.restaurant->state();
    std::shared_ptr<CartController> cart = _s.cart;
    std::shared_ptr<RestaurantPosController> restaurant = _s.restaurant;
    QString failure;
    try {
        const std::optional<HeldCart> opened =
            co_await cart->switchToHeld(heldOrderId, currentOrderLabel(state, texts.languageCode()), state.toHeldContext());
        if (opened) restaurant->restoreHeldContext(opened->restaurantContext);
    } catch (const std::exception& error) {
        failure = errorDisplayText(error);
    }
    if (!page) co_return;
    if (!failure.isEmpty()) AppToast::show(this, texts.heldOrderFailed() + failure, ToastKind::failure);
}

QCoro::Task<> RestaurantPosPage::showHeldInvoices() {
    if (refuseWhileHolding()) co_return;
    QPointer<RestaurantPosPage> page(this);
    std::shared_ptr<CartController> cart = _s.cart;
    const std::optional<QString> chosen = co_await SellingPageParts::chooseHeldCart(this, cart);
    if (!chosen || !page) co_return;
    co_await switchToHeldOrder(*chosen);
}

QCoro::Task<> RestaurantPosPage::clearCart() {
    QPointer<RestaurantPosPage> page(this);
    const RestaurantTexts texts(this);
    ConfirmDialogOptions options;
    options.confirmLabel = texts.common().t(QStringLiteral("clearCartAction"));
    options.cancelLabel = texts.common().cancel();
    options.destructive = true;
    const std::optional<bool> yes = co_await showAppConfirmDialog(
        this, texts.common().t(QStringLiteral("clearCartConfirm")), texts.common().t(QStringLiteral("clearCartTitle")), options);
    if (yes != true || !page) co_return;
    std::shared_ptr<CartController> cart = _s.cart;
    std::shared_ptr<RestaurantPosController> restaurant = _s.restaurant;
    co_await cart->clear();
    // The order type strip keeps the delivery and its fee: the next order is charged what it shows.
    if (restaurant->state().deliveryFeeFils > 0) cart->applyDeliveryFee(restaurant->state().deliveryFeeFils);
}

QCoro::Task<> RestaurantPosPage::showRefundEntry() {
    co_await SellingPageParts::showRefundEntry(this, _s.invoiceRecords, _s.invoices);
}

} // namespace tpos
