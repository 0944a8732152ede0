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
#include "features/pos/presentation/product_grid_model.h"
#include "features/pos/presentation/selling_page_parts.h"
#include "features/pos/presentation/selling_texts.h"
#include "features/register/application/pos_bootstrap_controller.h"
#include "features/shift/application/shift_status_controller.h"
#include "shared/services/printing/printers/pos_receipt_actions.h"
#include "shared/ui/router/page_guard.h"
#include "shared/ui/widgets/app_confirm_dialog.h"
#include "shared/ui/widgets/app_dialog.h"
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
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScroller>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace tpos {

RetailPosPage::RetailPosPage(Services services, QWidget* parent)
    : SellingPage(std::move(services), QStringLiteral("retail"), parent) {
    setObjectName(QStringLiteral("RetailPosPage"));
    rebuild();
}

RetailPosPage::~RetailPosPage() {
    stopListening();
}

RetailCartPanel* RetailPosPage::cartPanel() const {
    return qobject_cast<RetailCartPanel*>(_side.data());
}

QWidget* RetailPosPage::buildSellingScreen() {
    const SellingTexts texts(this);
    // Everything is built under the page, so it reads the page's language as it is made.
    auto* headerColumn = new QWidget(this);
    auto* headerLayout = new QVBoxLayout(headerColumn);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    headerLayout->setSpacing(0);

    PosHeader::Actions actions = navigationActions();
    actions.searchChanged = [this](const QString& text) { setSearch(text); };
    actions.heldInvoices = [this] { runWhileShown("heldInvoices", &RetailPosPage::showHeldInvoices); };
    headerLayout->addWidget(buildHeader(std::move(actions), headerColumn));
    _shiftBanner = new OfflineBanner(texts.common().shiftRequired(), headerColumn);
    headerLayout->addWidget(_shiftBanner);
    headerLayout->addWidget(buildCategoryRail(headerColumn));

    QWidget* productArea = buildProductArea(PosMode::hybrid, texts.noMatchingProducts(), this);
    QWidget* body = buildBody(productArea, 380, QMargins(12, 12, 12, 12));

    auto* scaffold = new PosScaffold(body, headerColumn, {.hideSidebar = true, .fullBleed = true}, this);
    // The held-invoices button shows how many carts are parked.
    auto countHeld = [this] {
        const PageGuard guard(this);
        std::shared_ptr<CartController> cart = _s.cart;
        runDetached(QStringLiteral("retail.heldCount"), [this, guard, cart]() -> QCoro::Task<> {
            const std::vector<HeldCart> held = co_await cart->heldCarts();
            if (guard && _header) _header->setHeldCount(static_cast<int>(held.size()));
        });
    };
    connect(_s.cart.get(), &CartController::heldCartsChanged, _header, countHeld);
    countHeld();
    refreshCatalogue();
    refreshSidePanel();
    refreshState();
    startScanner();
    return scaffold;
}

void RetailPosPage::catalogueChanged(const PosBootstrap& bootstrap) {
    // A category the new catalogue no longer has shows every product.
    if (_category) {
        const bool known = std::any_of(bootstrap.categories.begin(), bootstrap.categories.end(),
                                       [&](const PosCategory& c) { return c.id == *_category; });
        if (!known) _category.reset();
    }
}

void RetailPosPage::selectCategory(std::optional<QString> categoryId) {
    _category = std::move(categoryId);
    if (!_model) return;
    _model->setFilter(_category, _search);
    showProductsOrNone();
    rebuildCategoryRail();
}

void RetailPosPage::setSearch(const QString& text) {
    _search = text;
    if (_header) _header->setSearchQuery(text);
    if (!_model) return;
    _model->setFilter(_category, _search);
    showProductsOrNone();
}

void RetailPosPage::sellingStateChanged(bool selling, bool) {
    if (RetailCartPanel* panel = cartPanel()) panel->setCanSell(selling);
}

QWidget* RetailPosPage::buildCartPanel(QWidget* host) {
    RetailCartPanel::Services panel;
    panel.cart = _s.cart;
    QPointer<RetailPosPage> page(this);
    panel.mayDiscount = [page] { return page && page->mayGiveDiscounts(); };
    return new RetailCartPanel(
        std::move(panel), canSell(), [this] { openPayment(); }, host);
}

QCoro::Task<> RetailPosPage::selectProduct(PosProduct product, std::optional<PosProductVariant> variant) {
    if (_preparing || !product.available()) co_return;
    const PageGuard guard(this);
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
        if (!guard) co_return;
        if (!groups.empty()) {
            std::optional<std::vector<Json>> chosen;
            try {
                chosen = co_await showModifierSelectionDialog(this, std::move(groups),
                                                              product.displayName(locale()));
            } catch (...) {
                if (guard) {
                    _preparing.reset();
                    refreshState();
                }
                throw;
            }
            if (!guard) co_return;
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
    const bool added =
        co_await cart->addProductWithLocalStock(product, std::move(modifiers), std::move(variant));
    if (!added && guard) AppToast::show(this, SellingTexts(this).insufficientStock(), ToastKind::failure);
}

QCoro::Task<> RetailPosPage::codeNotFound(QString code) {
    // The not-found dialog offers the manual search.
    const SellingTexts texts(this);
    auto* dialog = new AppDialog(texts.common().productNotFound(), this);
    dialog->setObjectName(QStringLiteral("ProductNotFoundDialog"));
    dialog->addText(texts.common().barcode() + QStringLiteral(": ") + leftToRightIsland(code));
    QPushButton* close = dialog->addAction(texts.common().close(), QStringLiteral("text"));
    QPushButton* search = dialog->addAction(texts.manualSearch());
    search->setIcon(AppIcons::glyph(AppGlyph::search, Qt::white));
    connect(close, &QPushButton::clicked, dialog, [dialog] { dialog->done(AppDialog::Rejected); });
    connect(search, &QPushButton::clicked, dialog, [dialog] { dialog->done(AppDialog::Accepted); });
    const PageGuard guard(this);
    const int answer = co_await awaitDialog(dialog);
    if (answer != AppDialog::Accepted || !guard || !header()) co_return;
    // The cashier types the product's name next: the search field takes the keys, whatever it held
    // selected so the first key replaces it.
    QLineEdit* field = header()->searchField();
    field->setFocus(Qt::OtherFocusReason);
    field->selectAll();
}

QCoro::Task<> RetailPosPage::productScanned(ProductLookupResult found) {
    co_await selectProduct(std::move(found.product), std::move(found.variant));
}

QCoro::Task<> RetailPosPage::holdInvoice() {
    // A key pressed again while the held copy is written would park the same cart twice.
    if (_holding) co_return;
    _holding = true;
    const PageGuard guard(this);
    const auto ends = qScopeGuard([this, guard] {
        if (guard) _holding = false;
    });
    std::shared_ptr<CartController> cart = _s.cart;
    const std::optional<HeldCart> held = co_await cart->holdCurrent();
    if (!guard) co_return;
    const SellingTexts texts(this);
    if (held)
        AppToast::show(this, texts.invoiceHeld(), ToastKind::success);
    else
        AppToast::show(this, texts.common().cartEmpty(), ToastKind::failure);
}

QCoro::Task<> RetailPosPage::showHeldInvoices() {
    const PageGuard guard(this);
    std::shared_ptr<CartController> cart = _s.cart;
    const std::optional<QString> chosen = co_await SellingPageParts::chooseHeldCart(this, cart);
    if (!chosen || !guard) co_return;
    co_await cart->switchToHeld(*chosen, std::nullopt, Json::object());
}

} // namespace tpos
