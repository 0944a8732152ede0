#include "features/pos/presentation/retail_pos_page.h"

#include "core/errors/app_exception.h"
#include "core/utils/detached_task.h"
#include "features/barcode/data/barcode_lookup_repository.h"
#include "features/barcode/presentation/hardware_barcode_scanner.h"
#include "features/cart/application/cart_controller.h"
#include "features/catalog/models/pos_category_color_registry.h"
#include "features/invoices/application/pos_invoice_controller.h"
#include "features/invoices/application/refundable_invoices.h"
#include "features/invoices/data/pos_invoice_local_repository.h"
#include "features/modifiers/data/product_modifier_repository.h"
#include "features/modifiers/presentation/modifier_selection_dialog.h"
#include "features/online_orders/application/online_orders_controller.h"
#include "features/online_orders/presentation/online_order_panel.h"
#include "features/pos/presentation/cart_parts.h"
#include "features/pos/presentation/pos_header.h"
#include "features/pos/presentation/retail_product_grid.h"
#include "features/pos/presentation/selling_page_parts.h"
#include "features/pos/presentation/selling_texts.h"
#include "features/register/application/pos_bootstrap_controller.h"
#include "features/shift/application/shift_status_controller.h"
#include "shared/services/printing/printers/pos_receipt_actions.h"
#include "shared/ui/theme/app_colors.h"
#include "shared/ui/widgets/app_dialog.h"
#include "shared/ui/widgets/app_confirm_dialog.h"
#include "shared/ui/widgets/app_error.h"
#include "shared/ui/widgets/app_icons.h"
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

RetailPosPage::RetailPosPage(Services services, QWidget* parent) : QWidget(parent), _s(std::move(services)) {
    setObjectName(QStringLiteral("RetailPosPage"));
    setFocusPolicy(Qt::StrongFocus);
    _root = new QVBoxLayout(this);
    _root->setContentsMargins(0, 0, 0, 0);
    connect(_s.context.get(), &StateNotifierBase::changed, this, [this] { rebuild(); });
    connect(_s.shift.get(), &StateNotifierBase::changed, this, [this] { refreshState(); });
    if (_s.onlineOrders)
        connect(_s.onlineOrders.get(), &StateNotifierBase::changed, this, [this] { refreshSidePanel(); });
    if (_s.employeeChanges)
        connect(_s.employeeChanges.get(), &StateNotifierBase::changed, this, [this] { refreshState(); });
    rebuild();
}

RetailPosPage::~RetailPosPage() = default;

bool RetailPosPage::canSell() const {
    return SellingPageParts::canSell(*_s.context, *_s.shift);
}

bool RetailPosPage::orderSelected() const {
    return SellingPageParts::websiteOrderSelected(_s.onlineOrders.get());
}

bool RetailPosPage::mayGiveDiscounts() const {
    return SellingPageParts::mayGiveDiscounts(_s.activeEmployee);
}

RetailCartPanel* RetailPosPage::cartPanel() const {
    return qobject_cast<RetailCartPanel*>(_side.data());
}

void RetailPosPage::navigate(const QString& location) {
    SellingPageParts::navigate(this, _s.navigate, location);
}

void RetailPosPage::rebuild() {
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
    _grid = nullptr;
    _model = nullptr;
    _split = nullptr;
    _side = nullptr;
    _sideOrder.reset();
    _screen = SellingPageParts::contextStateScreen(_s.context, SellingTexts(this).common().loading(),
                                                   QStringLiteral("retail.refreshContext"), this);
    if (!_screen) _screen = buildSellingScreen();
    _root->addWidget(_screen);
}

QWidget* RetailPosPage::buildSellingScreen() {
    const SellingTexts texts(this);
    // Everything is built under the page, so it reads the page's language as it is made.
    auto* headerColumn = new QWidget(this);
    auto* headerLayout = new QVBoxLayout(headerColumn);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    headerLayout->setSpacing(0);

    PosHeader::Actions actions;
    actions.searchChanged = [this](const QString& text) { setSearch(text); };
    // Only the pages the employee may open are offered: no icon leads to the refusal page.
    const DashboardQuickActions offered = SellingPageParts::navigationOffered(_s.activeEmployee, _s.shift);
    if (offered.shift) actions.closeShift = [this] { navigate(QStringLiteral("/shift")); };
    actions.heldInvoices = [this] {
        QPointer<RetailPosPage> page(this);
        runDetached(QStringLiteral("retail.heldInvoices"), [page]() -> QCoro::Task<> {
            if (page) co_await page->showHeldInvoices();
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
    _header = new PosHeader(QStringLiteral("retail"), _search, std::move(actions), std::move(headerServices), headerColumn);
    headerLayout->addWidget(_header);
    _shiftBanner = new OfflineBanner(texts.common().shiftRequired(), headerColumn);
    headerLayout->addWidget(_shiftBanner);
    auto* railScroll = new QScrollArea(headerColumn);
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
    headerLayout->addWidget(railScroll);

    const std::optional<PosBootstrap> bootstrap = _s.context->current();
    _model = new RetailProductModel(this);
    _model->setTexts(locale(), texts.productUnavailable(), texts.productOptions());
    _delegate = new RetailProductDelegate(bootstrap ? bootstrap->posMode : PosMode::hybrid, _s.images, this);
    auto* productArea = new QWidget(this);
    _products = new QStackedLayout(productArea);
    _grid = new RetailProductGridView(_model, _delegate, productArea);
    connect(_grid, &RetailProductGridView::productTapped, this, [this](int row) { tapProduct(row); });
    _noProducts = new QLabel(texts.noMatchingProducts(), productArea);
    static_cast<QLabel*>(_noProducts)->setAlignment(Qt::AlignCenter);
    static_cast<QLabel*>(_noProducts)->setWordWrap(true);
    _noProducts->setObjectName(QStringLiteral("NoMatchingProducts"));
    _noProducts->setStyleSheet(QStringLiteral("color: #8E8E93; font-weight: 700; font-size: 15px;"));
    _products->addWidget(_grid);
    _products->addWidget(_noProducts);

    _sideHost = new QWidget(this);
    _sideSlot = new QVBoxLayout(_sideHost);
    _sideSlot->setContentsMargins(0, 0, 0, 0);
    auto* body = new QWidget(this);
    auto* bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(12, 12, 12, 12);
    _split = new PosSplitLayout(productArea, _sideHost, 380, 1440, _s.cart.get(), body);
    bodyLayout->addWidget(_split);

    auto* scaffold = new PosScaffold(body, headerColumn, true, true, this);
    // The held-invoices button shows how many carts are parked.
    auto countHeld = [this] {
        QPointer<RetailPosPage> page(this);
        std::shared_ptr<CartController> cart = _s.cart;
        runDetached(QStringLiteral("retail.heldCount"), [page, cart]() -> QCoro::Task<> {
            const std::vector<HeldCart> held = co_await cart->heldCarts();
            if (page && page->_header) page->_header->setHeldCount(static_cast<int>(held.size()));
        });
    };
    connect(_s.cart.get(), &CartController::heldCartsChanged, _header, countHeld);
    countHeld();
    refreshCatalogue();
    refreshSidePanel();
    refreshState();

    QPointer<RetailPosPage> page(this);
    _scanner = new HardwareBarcodeScanner(
        this,
        [page](QString code) -> QCoro::Task<> {
            if (page) co_await page->submitCode(std::move(code));
        },
        _s.clock);
    _scanner->setPausedWhen([page] { return !page || OverlayHost::isModalOpen(page); });
    return scaffold;
}

void RetailPosPage::refreshCatalogue() {
    if (!_model) return;
    const std::optional<PosBootstrap> bootstrap = _s.context->current();
    if (!bootstrap) return;
    _model->setCatalogue(bootstrap->products, bootstrap->categories);
    if (_category) {
        const bool known = std::any_of(bootstrap->categories.begin(), bootstrap->categories.end(),
                                       [&](const PosCategory& c) { return c.id == *_category; });
        if (!known) _category.reset();
    }
    _model->setFilter(_category, _search);
    _products->setCurrentWidget(_model->count() == 0 ? _noProducts : static_cast<QWidget*>(_grid));
    rebuildCategoryRail();
}

void RetailPosPage::rebuildCategoryRail() {
    if (!_railRow) return;
    while (QLayoutItem* item = _railRow->takeAt(0)) {
        if (QWidget* widget = item->widget()) widget->deleteLater();
        delete item;
    }
    const std::optional<PosBootstrap> bootstrap = _s.context->current();
    const SellingTexts texts(this);
    QPushButton* all = SellingPageParts::categoryChip(texts.common().allProducts(), QColor(0x00, 0x7A, 0xFF), !_category, _rail);
    connect(all, &QPushButton::clicked, this, [this] { selectCategory(std::nullopt); });
    _railRow->addWidget(all);
    if (bootstrap) {
        for (const PosCategory& category : bootstrap->categories) {
            const QString id = category.id;
            QPushButton* chip = SellingPageParts::categoryChip(category.displayName(locale()), SellingPageParts::categoryChipColor(id), _category == id, _rail);
            connect(chip, &QPushButton::clicked, this, [this, id] { selectCategory(id); });
            _railRow->addWidget(chip);
        }
    }
    _railRow->addStretch(1);
}

QList<QAbstractButton*> RetailPosPage::categoryChips() const {
    QList<QAbstractButton*> chips;
    if (!_railRow) return chips;
    for (int i = 0; i < _railRow->count(); ++i)
        if (auto* chip = qobject_cast<QAbstractButton*>(_railRow->itemAt(i)->widget())) chips << chip;
    return chips;
}

void RetailPosPage::selectCategory(std::optional<QString> categoryId) {
    _category = std::move(categoryId);
    if (!_model) return;
    _model->setFilter(_category, _search);
    _products->setCurrentWidget(_model->count() == 0 ? _noProducts : static_cast<QWidget*>(_grid));
    rebuildCategoryRail();
}

void RetailPosPage::setSearch(const QString& text) {
    _search = text;
    if (_header) _header->setSearchQuery(text);
    if (!_model) return;
    _model->setFilter(_category, _search);
    _products->setCurrentWidget(_model->count() == 0 ? _noProducts : static_cast<QWidget*>(_grid));
}

void RetailPosPage::refreshState() {
    if (!_model) return;
    const bool selling = canSell();
    _shiftBanner->setVisible(!selling);
    _model->setState(selling, _preparing, orderSelected());
    if (RetailCartPanel* panel = cartPanel()) panel->setCanSell(selling);
}

void RetailPosPage::refreshSidePanel() {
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
        RetailCartPanel::Services panel;
        panel.cart = _s.cart;
        QPointer<RetailPosPage> page(this);
        panel.mayDiscount = [page] { return page && page->mayGiveDiscounts(); };
        _side = new RetailCartPanel(std::move(panel), canSell(), [this] { openPayment(); }, _sideHost);
    }
    _sideSlot->addWidget(_side);
    refreshState();
}

void RetailPosPage::tapProduct(int position) {
    if (!_model || position < 0 || position >= _model->count() || !_model->isTappable(position)) return;
    PosProduct product = _model->productAt(position);
    QPointer<RetailPosPage> page(this);
    runDetached(QStringLiteral("retail.selectProduct"), [page, product]() -> QCoro::Task<> {
        if (page) co_await page->selectProduct(product);
    });
}

QCoro::Task<> RetailPosPage::selectProduct(PosProduct product, std::optional<PosProductVariant> variant) {
    if (_preparing || !product.available()) co_return;
    QPointer<RetailPosPage> page(this);
    std::vector<Json> modifiers;
    if (product.hasModifiers()) {
        _preparing = product.id();
        refreshState();
        std::vector<ProductModifierGroup> groups;
        try {
            groups = co_await _s.modifiers->groupsForProduct(product.id());
        } catch (const std::exception&) {
            groups.clear();
        }
        if (!page) co_return;
        if (!groups.empty()) {
            std::optional<std::vector<Json>> chosen;
            try {
                chosen = co_await showModifierSelectionDialog(this, std::move(groups), product.displayName(locale()));
            } catch (...) {
                if (page) {
                    page->_preparing.reset();
                    page->refreshState();
                }
                throw;
            }
            if (!page) co_return;
            if (!chosen) {
                _preparing.reset();
                refreshState();
                co_return;
            }
            modifiers = std::move(*chosen);
        }
        _preparing.reset();
        refreshState();
    }
    std::shared_ptr<CartController> cart = _s.cart;
    const bool added = co_await cart->addProductWithLocalStock(product, std::move(modifiers), std::move(variant));
    if (!added && page) AppToast::show(page, SellingTexts(page).insufficientStock(), ToastKind::failure);
}

QCoro::Task<> RetailPosPage::submitCode(QString code) {
    code = code.trimmed();
    if (code.isEmpty() || orderSelected()) co_return;
    QPointer<RetailPosPage> page(this);
    std::shared_ptr<BarcodeLookupRepository> barcodes = _s.barcodes;
    std::optional<ProductLookupResult> found;
    QString failure;
    try {
        found = co_await barcodes->findByBarcode(code);
    } catch (const std::exception& error) {
        // The server's "not found" is the not-found dialog; any other failure says why.
        if (!SellingPageParts::isProductNotFound(error)) failure = errorDisplayText(error);
    }
    if (!page) co_return;
    if (!failure.isEmpty()) {
        AppToast::show(this, SellingTexts(this).barcodeLookupFailed(leftToRightIsland(code)) + failure,
                       ToastKind::failure);
        co_return;
    }
    if (!found) {
        const SellingTexts texts(this);
        auto* dialog = new AppDialog(texts.common().productNotFound(), this);
        dialog->setObjectName(QStringLiteral("ProductNotFoundDialog"));
        dialog->addText(texts.common().barcode() + QStringLiteral(": ") + leftToRightIsland(code));
        QPushButton* close = dialog->addAction(texts.common().close(), QStringLiteral("text"));
        QPushButton* search = dialog->addAction(texts.manualSearch());
        search->setIcon(AppIcons::glyph(AppGlyph::search, Qt::white));
        connect(close, &QPushButton::clicked, dialog, [dialog] { dialog->done(AppDialog::Rejected); });
        connect(search, &QPushButton::clicked, dialog, [dialog] { dialog->done(AppDialog::Accepted); });
        co_await awaitDialog(dialog);
        co_return;
    }
    co_await selectProduct(found->product, found->variant);
}

void RetailPosPage::keyPressEvent(QKeyEvent* event) {
    QPointer<RetailPosPage> page(this);
    const bool taken = SellingPageParts::handleFunctionKeys(
        this, event, [this] { openPayment(); },
        [page] {
            runDetached(QStringLiteral("retail.hold"), [page]() -> QCoro::Task<> {
                if (page) co_await page->holdInvoice();
            });
        },
        [page] {
            runDetached(QStringLiteral("retail.refunds"), [page]() -> QCoro::Task<> {
                if (page) co_await page->showRefundEntry();
            });
        });
    if (!taken) QWidget::keyPressEvent(event);
}

void RetailPosPage::openPayment() {
    if (_paying || orderSelected() || !canSell() || _s.cart->state().items.empty()) return;
    if (OverlayHost::isModalOpen(this)) return;
    QPointer<RetailPosPage> page(this);
    runDetached(QStringLiteral("retail.pay"), [page]() -> QCoro::Task<> {
        if (page) co_await page->pay();
    });
}

QCoro::Task<> RetailPosPage::pay() {
    _paying = true;
    QPointer<RetailPosPage> page(this);
    // Whatever ends the payment (a failure after a saved sale too), the pay key works again.
    struct PayingEnds {
        QPointer<RetailPosPage> page;
        ~PayingEnds() {
            if (page) page->_paying = false;
        }
    } ends{page};
    co_await SellingPageParts::payCurrentCart(this, _s.payment, _s.context, _s.cart, _s.receipts,
                                              [page](const QString& location) {
                                                  if (page) page->navigate(location);
                                              });
}

QCoro::Task<> RetailPosPage::holdInvoice() {
    QPointer<RetailPosPage> page(this);
    std::shared_ptr<CartController> cart = _s.cart;
    const std::optional<HeldCart> held = co_await cart->holdCurrent();
    if (!page) co_return;
    const SellingTexts texts(this);
    if (held)
        AppToast::show(this, texts.invoiceHeld(), ToastKind::success);
    else
        AppToast::show(this, texts.common().cartEmpty(), ToastKind::failure);
}

QCoro::Task<> RetailPosPage::showHeldInvoices() {
    QPointer<RetailPosPage> page(this);
    std::shared_ptr<CartController> cart = _s.cart;
    const std::optional<QString> chosen = co_await SellingPageParts::chooseHeldCart(this, cart);
    if (!chosen || !page) co_return;
    co_await cart->switchToHeld(*chosen, std::nullopt, Json::object());
}

QCoro::Task<> RetailPosPage::showRefundEntry() {
    co_await SellingPageParts::showRefundEntry(this, _s.invoiceRecords, _s.invoices);
}

} // namespace tpos
