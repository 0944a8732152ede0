#include "features/pos/presentation/selling_page.h"

#include "core/errors/app_exception.h"
#include "features/barcode/data/barcode_lookup_repository.h"
#include "features/barcode/presentation/hardware_barcode_scanner.h"
#include "features/cart/application/cart_controller.h"
#include "features/inventory/data/local_stock_repository.h"
#include "features/invoices/application/pos_invoice_controller.h"
#include "features/online_orders/application/online_orders_controller.h"
#include "features/online_orders/presentation/online_order_panel.h"
#include "features/pos/presentation/product_grid_delegate.h"
#include "features/pos/presentation/product_grid_model.h"
#include "features/pos/presentation/product_grid_view.h"
#include "features/pos/presentation/selling_page_parts.h"
#include "features/pos/presentation/selling_texts.h"
#include "features/register/application/pos_bootstrap_controller.h"
#include "features/shift/application/shift_status_controller.h"
#include "shared/ui/router/page_guard.h"
#include "shared/ui/router/route_paths.h"
#include "shared/ui/theme/app_theme.h"
#include "shared/ui/widgets/app_error.h"
#include "shared/ui/widgets/app_toast.h"
#include "shared/ui/widgets/bidi_text.h"
#include "shared/ui/widgets/overlay_host.h"
#include "shared/ui/widgets/page_parts.h"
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

SellingPage::SellingPage(Services services, QString name, QWidget* parent)
    : QWidget(parent), _s(std::move(services)), _name(std::move(name)) {
    setFocusPolicy(Qt::StrongFocus);
    _root = new QVBoxLayout(this);
    _root->setContentsMargins(0, 0, 0, 0);
    connect(_s.context.get(), &StateNotifierBase::changed, this, [this] { rebuild(); });
    connect(_s.shift.get(), &StateNotifierBase::changed, this, [this] { refreshState(); });
    if (_s.onlineOrders)
        connect(_s.onlineOrders.get(), &StateNotifierBase::changed, this, [this] { refreshSidePanel(); });
    if (_s.employeeChanges)
        connect(_s.employeeChanges.get(), &StateNotifierBase::changed, this, [this] { refreshState(); });
    if (_s.stock && _s.invoices)
        connect(_s.invoices.get(), &StateNotifierBase::changed, this, [this] { refreshStockBadges(); });
    if (_s.stock && _s.cart) {
        _cartWasEmpty = _s.cart->state().items.empty();
        connect(_s.cart.get(), &StateNotifierBase::changed, this, [this] {
            const bool empty = _s.cart->state().items.empty();
            // A sale (or a cleared cart) leaves it empty: what was sold is off the balances now.
            if (empty && !_cartWasEmpty) refreshStockBadges();
            _cartWasEmpty = empty;
        });
    }
}

SellingPage::~SellingPage() {
    stopListening();
}

void SellingPage::stopListening() {
    delete _scanner;
    _scanner = nullptr;
    for (QObject* source :
         {static_cast<QObject*>(_s.context.get()), static_cast<QObject*>(_s.shift.get()),
          static_cast<QObject*>(_s.onlineOrders.get()), static_cast<QObject*>(_s.employeeChanges.get()),
          static_cast<QObject*>(_s.invoices.get()), static_cast<QObject*>(_s.cart.get())})
        if (source) disconnect(source, nullptr, this, nullptr);
    if (_header && _s.cart) disconnect(_s.cart.get(), nullptr, _header, nullptr);
}

bool SellingPage::canSell() const {
    return SellingPageParts::canSell(*_s.context, *_s.shift);
}

bool SellingPage::orderSelected() const {
    return SellingPageParts::websiteOrderSelected(_s.onlineOrders.get());
}

bool SellingPage::mayGiveDiscounts() const {
    return SellingPageParts::mayDo(_s.activeEmployee, EmployeePermission::giveDiscounts);
}

void SellingPage::navigate(const QString& location) {
    SellingPageParts::navigate(this, _s.navigate, location);
}

void SellingPage::rebuild() {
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
    // Nothing of the old screen is reached again: it goes with the next turn of the event loop.
    _header = nullptr;
    _shiftBanner = nullptr;
    _rail = nullptr;
    _railRow = nullptr;
    _model = nullptr;
    _delegate = nullptr;
    _grid = nullptr;
    _noProducts = nullptr;
    _products = nullptr;
    _sideHost = nullptr;
    _sideSlot = nullptr;
    _side = nullptr;
    _sideOrder.reset();
    _split = nullptr;
    forgetSellingScreen();
    _screen = SellingPageParts::contextStateScreen(_s.context, SellingTexts(this).common().loading(),
                                                   _name + QStringLiteral(".refreshContext"), this);
    if (!_screen) _screen = buildSellingScreen();
    _root->addWidget(_screen);
}

PosHeader::Actions SellingPage::navigationActions() {
    PosHeader::Actions actions;
    // Only the pages the employee may open are offered: no icon leads to the refusal page.
    const SellingPageParts::SellingNavigation offered =
        SellingPageParts::navigationOffered(this, _s.activeEmployee, _s.shift);
    if (offered.shift) actions.closeShift = [this] { navigate(RoutePaths::shift); };
    if (offered.invoices) actions.recentReceipts = [this] { navigate(RoutePaths::invoices); };
    if (offered.sync) actions.sync = [this] { navigate(RoutePaths::sync); };
    if (offered.settings) actions.printerSettings = [this] { navigate(RoutePaths::settings); };
    actions.home = [this] { navigate(RoutePaths::dashboard); };
    return actions;
}

PosHeader* SellingPage::buildHeader(PosHeader::Actions actions, QWidget* parent) {
    PosHeader::Services headerServices;
    headerServices.onlineOrders = _s.onlineOrders;
    std::shared_ptr<PosBootstrapController> context = _s.context;
    headerServices.registerContext = [context] { return context->current(); };
    headerServices.receipts = _s.receipts;
    _header = new PosHeader(_name, shownSearch(), std::move(actions), std::move(headerServices), parent);
    return _header;
}

// A row of categories swiped sideways, at a fixed height: not a scrolling column.
QScrollArea* SellingPage::buildCategoryRail(QWidget* parent) {
    auto* railScroll = new QScrollArea(parent);
    railScroll->setObjectName(QStringLiteral("CategoryRail"));
    railScroll->setFixedHeight(56);
    railScroll->setWidgetResizable(true);
    railScroll->setFrameShape(QFrame::NoFrame);
    railScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    railScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QScroller::grabGesture(railScroll->viewport(), QScroller::LeftMouseButtonGesture);
    _rail = new QWidget(railScroll);
    _railRow = new QHBoxLayout(_rail);
    _railRow->setContentsMargins(12, 6, 12, 6);
    _railRow->setSpacing(8);
    railScroll->setWidget(_rail);
    return railScroll;
}

QWidget* SellingPage::buildProductArea(PosMode fallbackMode, const QString& noProductsText, QWidget* parent) {
    const SellingTexts texts(this);
    const std::optional<PosBootstrap> bootstrap = _s.context->current();
    _model = new ProductGridModel(this);
    _model->setTexts(locale(), texts.productUnavailable(), texts.productOptions());
    _delegate = new ProductGridDelegate(bootstrap ? bootstrap->posMode : fallbackMode, _s.images, this);
    auto* productArea = new QWidget(parent);
    _products = new QStackedLayout(productArea);
    _grid = new ProductGridView(_model, _delegate, productArea);
    connect(_grid, &ProductGridView::productTapped, this, [this](int row) { tapProduct(row); });
    auto* noProducts = new QLabel(noProductsText, productArea);
    noProducts->setAlignment(Qt::AlignCenter);
    noProducts->setWordWrap(true);
    noProducts->setObjectName(QStringLiteral("NoMatchingProducts"));
    AppTheme::setTextRole(noProducts, AppTheme::TextRole::bodyLarge, AppTheme::Weight::bold);
    AppTheme::setTone(noProducts, AppTheme::Tone::muted);
    _noProducts = noProducts;
    _products->addWidget(_grid);
    _products->addWidget(_noProducts);
    return productArea;
}

QWidget* SellingPage::buildBody(QWidget* products, int sideWidth, QMargins margins) {
    _sideHost = new QWidget(this);
    _sideSlot = new QVBoxLayout(_sideHost);
    _sideSlot->setContentsMargins(0, 0, 0, 0);
    auto* body = new QWidget(this);
    auto* bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(margins);
    _split = new PosSplitLayout(products, _sideHost, sideWidth, 1440, _s.cart.get(), body);
    bodyLayout->addWidget(_split);
    return body;
}

void SellingPage::startScanner() {
    const PageGuard guard(this);
    _scanner = new HardwareBarcodeScanner(
        this,
        [this, guard](QString code) -> QCoro::Task<> {
            if (guard) co_await submitCode(std::move(code));
        },
        _s.clock);
    _scanner->setPausedWhen(
        [this, guard] { return !guard || inputHeld() || OverlayHost::isModalOpen(this); });
}

void SellingPage::tapProduct(int position) {
    if (inputHeld() || !_model || position < 0 || position >= _model->count() ||
        !_model->isTappable(position))
        return;
    PosProduct product = _model->productAt(position);
    const PageGuard guard(this);
    runDetached(_name + QStringLiteral(".selectProduct"), [this, guard, product]() -> QCoro::Task<> {
        if (guard) co_await productTapped(product);
    });
}

void SellingPage::showProductsOrNone() {
    if (!_model) return;
    _products->setCurrentWidget(_model->count() == 0 ? _noProducts : static_cast<QWidget*>(_grid));
}

void SellingPage::refreshCatalogue() {
    if (!_model) return;
    const std::optional<PosBootstrap> bootstrap = _s.context->current();
    if (!bootstrap) return;
    _model->setCatalogue(bootstrap->products, bootstrap->categories);
    catalogueChanged(*bootstrap);
    _model->setFilter(shownCategory(), shownSearch());
    showProductsOrNone();
    rebuildCategoryRail();
    refreshStockBadges();
}

void SellingPage::refreshStockBadges() {
    // The restaurant screen shows no stock: nothing to read.
    if (!_s.stock || !_model || !_model->showsStock()) return;
    const std::uint64_t read = ++_stockReads;
    const PageGuard guard(this);
    std::shared_ptr<LocalStockRepository> stock = _s.stock;
    runDetached(_name + QStringLiteral(".stockBadges"), [this, guard, stock, read]() -> QCoro::Task<> {
        auto reading = stock->quantities();
        QHash<QString, std::int64_t> quantities = co_await std::move(reading);
        // A later read (or a rebuilt grid) wins.
        if (!guard || read != _stockReads || !_model) co_return;
        _model->setStockQuantities(std::move(quantities));
    });
}

void SellingPage::rebuildCategoryRail() {
    if (!_railRow) return;
    PageParts::clear(_railRow);
    const std::optional<PosBootstrap> bootstrap = _s.context->current();
    const SellingTexts texts(this);
    const std::optional<QString> selected = shownCategory();
    QPushButton* all = SellingPageParts::categoryChip(
        texts.common().allProducts(), AppTheme::color(AppTheme::Tone::primary), !selected, _rail);
    connect(all, &QPushButton::clicked, this, [this] { chooseCategory(std::nullopt); });
    _railRow->addWidget(all);
    if (bootstrap) {
        for (const PosCategory& category : bootstrap->categories) {
            const QString id = category.id;
            QPushButton* chip = SellingPageParts::categoryChip(category.displayName(locale()),
                                                               SellingPageParts::categoryChipColor(id),
                                                               selected == id, _rail);
            connect(chip, &QPushButton::clicked, this, [this, id] { chooseCategory(id); });
            _railRow->addWidget(chip);
        }
    }
    _railRow->addStretch(1);
}

QList<QAbstractButton*> SellingPage::categoryChips() const {
    QList<QAbstractButton*> chips;
    if (!_railRow) return chips;
    for (int i = 0; i < _railRow->count(); ++i)
        if (auto* chip = qobject_cast<QAbstractButton*>(_railRow->itemAt(i)->widget())) chips << chip;
    return chips;
}

void SellingPage::refreshState() {
    if (!_model) return;
    const bool selling = canSell();
    const bool locked = productsLocked();
    _shiftBanner->setVisible(!selling);
    _model->setState(selling, preparingProductId(), locked);
    sellingStateChanged(selling, locked);
}

void SellingPage::refreshSidePanel() {
    if (!_sideSlot) return;
    const std::optional<OnlineOrdersState> state =
        _s.onlineOrders ? _s.onlineOrders->current() : std::nullopt;
    const std::optional<OnlineOrder> order = state ? state->selected : std::nullopt;
    const std::optional<std::int64_t> id = order ? std::optional(order->id) : std::nullopt;
    if (_side && id == _sideOrder) {
        refreshState();
        return;
    }
    if (_side) _side->deleteLater();
    _sideOrder = id;
    if (order)
        _side = new OnlineOrderPanel(*order, _s.onlineOrders, _sideHost);
    else
        _side = buildCartPanel(_sideHost);
    _sideSlot->addWidget(_side);
    refreshState();
}

QCoro::Task<> SellingPage::submitCode(QString code) {
    code = code.trimmed();
    if (code.isEmpty() || orderSelected()) co_return;
    const PageGuard guard(this);
    std::shared_ptr<BarcodeLookupRepository> barcodes = _s.barcodes;
    std::optional<ProductLookupResult> found;
    QString failure;
    try {
        found = co_await barcodes->findByBarcode(code);
    } catch (const std::exception& error) {
        // The server's "not found" reads as not found; any other failure says why.
        if (!SellingPageParts::isProductNotFound(error))
            failure = errorDisplayText(error, WidgetLanguage::of(this));
    }
    if (!guard) co_return;
    if (!failure.isEmpty()) {
        AppToast::show(this, SellingTexts(this).barcodeLookupFailed(leftToRightIsland(code)) + failure,
                       ToastKind::failure);
        co_return;
    }
    if (!found) {
        co_await codeNotFound(std::move(code));
        co_return;
    }
    co_await productScanned(std::move(*found));
}

void SellingPage::keyPressEvent(QKeyEvent* event) {
    const bool taken = SellingPageParts::handleFunctionKeys(
        this, event, [this] { openPayment(); }, [this] { heldKey(); },
        [this] {
            // A seller who may not refund hears so at the key, not after choosing and confirming.
            if (!SellingPageParts::mayDo(_s.activeEmployee, EmployeePermission::refund)) {
                AppToast::show(this,
                               SellingTexts(this).refundRefused(QStringLiteral("refund_permission_required")),
                               ToastKind::failure);
                return;
            }
            runWhileShown("refunds", &SellingPage::showRefundEntry);
        });
    if (!taken) QWidget::keyPressEvent(event);
}

void SellingPage::openPayment() {
    if (refusesPayment()) return;
    if (_paying || orderSelected() || !canSell() || _s.cart->state().items.empty()) return;
    if (OverlayHost::isModalOpen(this)) return;
    runWhileShown("pay", &SellingPage::pay);
}

QCoro::Task<> SellingPage::pay() {
    _paying = true;
    const PageGuard guard(this);
    // Whatever ends the payment (a failure after a saved sale too), the pay key works again.
    const auto ends = qScopeGuard([this, guard] {
        if (guard) _paying = false;
    });
    co_await SellingPageParts::payCurrentCart(this, _s.payment, _s.context, _s.cart, _s.receipts,
                                              [this, guard](const QString& location) {
                                                  if (guard) navigate(location);
                                              });
}

QCoro::Task<> SellingPage::showRefundEntry() {
    co_await SellingPageParts::showRefundEntry(this, _s.invoiceRecords, _s.invoices);
}

} // namespace tpos
