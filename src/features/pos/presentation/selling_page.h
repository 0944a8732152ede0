#pragma once

#include "core/utils/clock.h"
#include "core/utils/detached_task.h"
#include "features/barcode/models/product_lookup_result.h"
#include "features/invoices/presentation/payment_dialog.h"
#include "features/pos/presentation/pos_header.h"
#include "features/register/models/pos_mode.h"
#include "features/staff/models/employee.h"
#include "shared/ui/router/page_guard.h"

#include <qcorotask.h>

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QAbstractButton;
class QHBoxLayout;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;

namespace tpos {

class BarcodeLookupRepository;
class CartController;
class HardwareBarcodeScanner;
class OfflineImageBytes;
class OnlineOrdersController;
class PosBootstrapController;
class PosInvoiceController;
class PosInvoiceLocalRepository;
class PosReceiptActions;
class PosSplitLayout;
class ProductModifierRepository;
class ProductGridDelegate;
class ProductGridView;
class LocalStockRepository;
class ProductGridModel;
class ShiftStatusController;
class StateNotifierBase;
struct PosBootstrap;

// What the retail and the restaurant screens share: the register context's loading and error
// screens and the rebuild when its kind changes, the header's navigation, the category rail, the
// product grid, the side panel (the cart, or a chosen website order), the scanner, the keys F4
// (pay), F6 and F8 (refund a recent receipt) and the payment of the current cart. A screen fills it
// with what differs: how it is laid out, where the category and search live, what F6 does, its
// cart panel and what stops it from taking input.
class SellingPage : public QWidget {
    Q_OBJECT
public:
    struct Services {
        std::shared_ptr<PosBootstrapController> context;
        std::shared_ptr<ShiftStatusController> shift;
        std::shared_ptr<CartController> cart;
        std::shared_ptr<OnlineOrdersController> onlineOrders; // may be null
        std::function<std::optional<Employee>()> activeEmployee;
        std::shared_ptr<StateNotifierBase> employeeChanges; // may be null
        std::shared_ptr<BarcodeLookupRepository> barcodes;
        std::shared_ptr<ProductModifierRepository> modifiers;
        std::shared_ptr<PosInvoiceController> invoices;
        std::shared_ptr<PosInvoiceLocalRepository> invoiceRecords;
        std::shared_ptr<PosReceiptActions> receipts;
        std::shared_ptr<OfflineImageBytes> images; // may be null
        // The terminal's own stock: the tiles' badges show its balances. May be null: the badges
        // then show the catalogue's figures.
        std::shared_ptr<LocalStockRepository> stock;
        // The payment dialog's services; the register context is filled in by the page.
        PaymentDialog::Services payment;
        // Goes to a location; by default through the router that shows the page.
        std::function<void(const QString&)> navigate;
        std::shared_ptr<const Clock> clock = std::make_shared<SystemClock>(); // the scanner's
    };

    ~SellingPage() override;

    bool canSell() const;
    bool orderSelected() const;

    PosHeader* header() const { return _header; }
    ProductGridView* grid() const { return _grid; }
    ProductGridModel* products() const { return _model; }
    PosSplitLayout* split() const { return _split; }
    QList<QAbstractButton*> categoryChips() const;
    HardwareBarcodeScanner* scanner() const { return _scanner; }

    // A tap on the grid's tile at `position`: its product goes into the order.
    void tapProduct(int position);
    // F4 and the pay buttons: the payment dialog for the cart, unless the screen refuses it now.
    void openPayment();
    // A scanned or typed code: its product goes into the order; a code no product has, or a failed
    // look-up, is said so.
    QCoro::Task<> submitCode(QString code);
    // F8: the recent refundable receipts.
    QCoro::Task<> showRefundEntry();

protected:
    // `name` ("retail", "restaurant") names the header and the page's background tasks in the log.
    // The screen is built by the page's own constructor, through `rebuild()`, once it is whole.
    SellingPage(Services services, QString name, QWidget* parent);

    void keyPressEvent(QKeyEvent* event) override;

    // Stops the scanner and what the page listens to, so nothing reaches the hooks of a screen that is
    // going: each screen's destructor calls it first.
    void stopListening();

    // Builds the screen again when the register context changes kind (loading, failed, loaded); a
    // new catalogue of a loaded context only refreshes the grid.
    void rebuild();
    void refreshCatalogue();
    // The shift banner, the grid's state and the cart panel's pay button follow whether the register
    // may sell now.
    void refreshState();
    // The cart panel, or the website order chosen in the header in its place.
    void refreshSidePanel();
    void rebuildCategoryRail();
    // The grid, or the word that no product matches.
    void showProductsOrNone();
    void navigate(const QString& location);
    bool mayGiveDiscounts() const;
    // Runs a task of this page in the background, unless the page has gone by then; logged as
    // "<name>.<what>".
    template <class Page> void runWhileShown(const char* what, QCoro::Task<> (Page::*task)()) {
        const PageGuard guard(this);
        Page* page = static_cast<Page*>(this);
        runDetached(_name + QLatin1Char('.') + QLatin1String(what), [page, guard, task]() -> QCoro::Task<> {
            if (guard) co_await (page->*task)();
        });
    }

    // Pieces of the selling screen, for `buildSellingScreen`.
    // The header's links to the other pages, each only when the employee may open it, and home.
    PosHeader::Actions navigationActions();
    PosHeader* buildHeader(PosHeader::Actions actions, QWidget* parent);
    QScrollArea* buildCategoryRail(QWidget* parent);
    // The grid and the "no products" word in one stack, the model read in the page's language.
    QWidget* buildProductArea(PosMode fallbackMode, const QString& noProductsText, QWidget* parent);
    // The side panel's host, and a split of `products` and it in a body with these margins.
    QWidget* buildBody(QWidget* products, int sideWidth, QMargins margins);
    // The scanner: a scan is `submitCode`; it pauses while a modal panel shows or `inputHeld` says so.
    void startScanner();

    // What each screen fills in.
    virtual QWidget* buildSellingScreen() = 0;
    // Forgets the screen's own parts when the screen is built again.
    virtual void forgetSellingScreen() {}
    virtual std::optional<QString> shownCategory() const = 0;
    virtual QString shownSearch() const = 0;
    virtual void chooseCategory(std::optional<QString> categoryId) = 0;
    // A new catalogue arrived, before the grid is filtered again.
    virtual void catalogueChanged(const PosBootstrap&) {}
    // The product being prepared (its options asked for), and whether the products take no tap.
    virtual std::optional<QString> preparingProductId() const = 0;
    virtual bool productsLocked() const { return orderSelected(); }
    // After the shared parts followed the state.
    virtual void sellingStateChanged(bool selling, bool locked) = 0;
    virtual QWidget* buildCartPanel(QWidget* host) = 0;
    // True, with a word to the cashier, when the screen takes no payment now.
    virtual bool refusesPayment() { return false; }
    // F6.
    virtual void heldKey() = 0;
    // True while the screen takes no tap and no scan for the order.
    virtual bool inputHeld() const { return false; }
    // A tapped product, a scanned code that no product has, and the product of one that some has.
    virtual QCoro::Task<> productTapped(PosProduct product) = 0;
    virtual QCoro::Task<> codeNotFound(QString code) = 0;
    virtual QCoro::Task<> productScanned(ProductLookupResult found) = 0;

    Services _s;
    const QString _name;
    bool _paying = false;
    int _shownKind = -1; // the register context's kind the page was last built for

    QVBoxLayout* _root = nullptr;
    QWidget* _screen = nullptr;
    PosHeader* _header = nullptr;
    QWidget* _shiftBanner = nullptr;
    QWidget* _rail = nullptr;
    QHBoxLayout* _railRow = nullptr;
    ProductGridModel* _model = nullptr;
    ProductGridDelegate* _delegate = nullptr;
    ProductGridView* _grid = nullptr;
    QWidget* _noProducts = nullptr;
    QStackedLayout* _products = nullptr;
    QWidget* _sideHost = nullptr;
    QVBoxLayout* _sideSlot = nullptr;
    QPointer<QWidget> _side;
    std::optional<std::int64_t> _sideOrder; // the website order the side panel shows
    PosSplitLayout* _split = nullptr;
    HardwareBarcodeScanner* _scanner = nullptr;

private:
    QCoro::Task<> pay();
    // Reads the stock balances again for the tiles' badges: when the catalogue is shown, when a
    // sale leaves the cart empty and when an invoice is voided or refunded.
    void refreshStockBadges();

    std::uint64_t _stockReads = 0;
    bool _cartWasEmpty = true;
};

} // namespace tpos
