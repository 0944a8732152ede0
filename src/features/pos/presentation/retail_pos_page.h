#pragma once

#include "core/utils/clock.h"
#include "features/catalog/models/pos_product.h"
#include "features/payments/presentation/payment_dialog.h"
#include "features/staff/models/employee.h"

#include <qcorotask.h>

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QAbstractButton;
class QHBoxLayout;
class QStackedLayout;
class QVBoxLayout;

namespace tpos {

class BarcodeLookupRepository;
class CartController;
class HardwareBarcodeScanner;
class OfflineImageBytes;
class OnlineOrdersController;
class PosBootstrapController;
class PosHeader;
class PosInvoiceController;
class PosInvoiceLocalRepository;
class PosReceiptActions;
class PosSplitLayout;
class ProductModifierRepository;
class RetailCartPanel;
class RetailProductDelegate;
class RetailProductGridView;
class RetailProductModel;
class ShiftStatusController;
class StateNotifierBase;
struct PosInvoice;

// "/pos/retail": the shop's selling screen. A product grid with search and categories, the cart
// beside it (a cart bar and sheet on a narrow window), the barcode scanner, and the keys F4 (pay),
// F6 (hold the cart) and F8 (refund a recent receipt). A website order chosen in the header takes
// the cart panel's place until it is accepted or rejected.
class RetailPosPage : public QWidget {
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
        // The payment dialog's services; the register context is filled in by the page.
        PaymentDialog::Services payment;
        // Goes to a location; by default through the router that shows the page.
        std::function<void(const QString&)> navigate;
        std::shared_ptr<const Clock> clock = std::make_shared<SystemClock>(); // the scanner's
    };

    explicit RetailPosPage(Services services, QWidget* parent = nullptr);
    ~RetailPosPage() override;

    bool canSell() const;
    bool orderSelected() const;
    const std::optional<QString>& preparingProduct() const { return _preparing; }
    QString searchText() const { return _search; }
    const std::optional<QString>& selectedCategory() const { return _category; }

    PosHeader* header() const { return _header; }
    RetailProductGridView* grid() const { return _grid; }
    RetailProductModel* products() const { return _model; }
    RetailCartPanel* cartPanel() const;
    PosSplitLayout* split() const { return _split; }
    QList<QAbstractButton*> categoryChips() const;
    HardwareBarcodeScanner* scanner() const { return _scanner; }

    // What taps, scans and keys run.
    void tapProduct(int row);
    void selectCategory(std::optional<QString> categoryId);
    void setSearch(const QString& text);
    QCoro::Task<> selectProduct(PosProduct product, std::optional<PosProductVariant> variant = std::nullopt);
    QCoro::Task<> submitCode(QString code);
    void openPayment();
    QCoro::Task<> holdInvoice();
    QCoro::Task<> showHeldInvoices();
    QCoro::Task<> showRefundEntry();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void rebuild();
    QWidget* buildSellingScreen();
    void refreshCatalogue();
    void refreshState();
    void refreshSidePanel();
    void rebuildCategoryRail();
    void navigate(const QString& location);
    QCoro::Task<> pay();
    bool mayGiveDiscounts() const;

    Services _s;
    QString _search;
    std::optional<QString> _category;
    std::optional<QString> _preparing;
    bool _paying = false;
    int _shownKind = -1; // the register context's kind the page was last built for

    QVBoxLayout* _root = nullptr;
    QWidget* _screen = nullptr;
    PosHeader* _header = nullptr;
    QWidget* _shiftBanner = nullptr;
    QWidget* _rail = nullptr;
    QHBoxLayout* _railRow = nullptr;
    RetailProductModel* _model = nullptr;
    RetailProductDelegate* _delegate = nullptr;
    RetailProductGridView* _grid = nullptr;
    QWidget* _noProducts = nullptr;
    QStackedLayout* _products = nullptr;
    QWidget* _sideHost = nullptr;
    QVBoxLayout* _sideSlot = nullptr;
    QPointer<QWidget> _side;
    std::optional<std::int64_t> _sideOrder; // the website order the side panel shows
    PosSplitLayout* _split = nullptr;
    HardwareBarcodeScanner* _scanner = nullptr;
};

} // namespace tpos
