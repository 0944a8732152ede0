#pragma once

#include "core/utils/clock.h"
#include "features/cart/models/held_cart.h"
#include "features/catalog/models/pos_product.h"
#include "features/payments/presentation/payment_dialog.h"
#include "features/pos/presentation/pos_header.h"
#include "features/pos_restaurant/models/restaurant_pos_state.h"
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
class PosCustomerRepository;
class PosInvoiceController;
class PosInvoiceLocalRepository;
class PosOrderTypeSelector;
class PosQueueNumberService;
class PosReceiptActions;
class PosSplitLayout;
class ProductModifierRepository;
class RestaurantCartPanel;
class RestaurantOrderPrinter;
class RestaurantPosController;
class RetailProductDelegate;
class RetailProductGridView;
class RetailProductModel;
class ShiftStatusController;
class StateNotifierBase;

// "/pos/restaurant": the restaurant and café selling screen. Categories, how the order is served
// (dine-in at a table, takeaway, delivery to a customer) and the product grid on one side; the
// order panel (what the kitchen has and what is new) on the other, or a chosen website order.
// "Print & hold" sends the kitchen what changed and parks the order; the header's list and F6
// bring parked orders back; F4 pays, F8 refunds a recent receipt. The order itself lives in the
// shared cart and restaurant state, so leaving the screen keeps it.
class RestaurantPosPage : public QWidget {
    Q_OBJECT
public:
    struct Services {
        std::shared_ptr<PosBootstrapController> context;
        std::shared_ptr<ShiftStatusController> shift;
        std::shared_ptr<CartController> cart;
        std::shared_ptr<RestaurantPosController> restaurant;
        std::shared_ptr<OnlineOrdersController> onlineOrders; // may be null
        std::function<std::optional<Employee>()> activeEmployee;
        std::shared_ptr<StateNotifierBase> employeeChanges; // may be null
        std::shared_ptr<BarcodeLookupRepository> barcodes;
        std::shared_ptr<ProductModifierRepository> modifiers;
        std::shared_ptr<PosCustomerRepository> customers;
        std::shared_ptr<PosInvoiceController> invoices;
        std::shared_ptr<PosInvoiceLocalRepository> invoiceRecords;
        std::shared_ptr<PosReceiptActions> receipts;
        std::shared_ptr<RestaurantOrderPrinter> orderPrinter;
        std::shared_ptr<PosQueueNumberService> queueNumbers;
        std::shared_ptr<OfflineImageBytes> images; // may be null
        PaymentDialog::Services payment;           // the register context is filled in by the page
        std::function<void(const QString&)> navigate; // by default through the router
        std::shared_ptr<const Clock> clock = std::make_shared<SystemClock>();
    };

    explicit RestaurantPosPage(Services services, QWidget* parent = nullptr);
    ~RestaurantPosPage() override;

    bool canSell() const;
    bool orderSelected() const;
    const std::optional<QString>& loadingProduct() const { return _loadingProductId; }
    bool isSwitchingHeldOrder() const { return _switchingHeldOrder; }
    bool isHolding() const { return _holding; }

    PosHeader* header() const { return _header; }
    PosOrderTypeSelector* orderType() const { return _orderType; }
    RetailProductGridView* grid() const { return _grid; }
    RetailProductModel* products() const { return _model; }
    RestaurantCartPanel* cartPanel() const;
    PosSplitLayout* split() const { return _split; }
    QWidget* productSide() const { return _productSide; }
    QList<QAbstractButton*> categoryChips() const;
    HardwareBarcodeScanner* scanner() const { return _scanner; }

    // The held-order entry of the header's list: "Order <queue number>", else the customer, the
    // label or "Held order"; tagged with the way it is served or its table.
    static PosHeaderHeldOrder headerHeldOrder(const HeldCart& held, const QString& languageCode);
    // "Dine in - Table 4 - Salem" (the table only for dine-in).
    static QString currentOrderLabel(const RestaurantPosState& state, const QString& languageCode);

    void tapProduct(int position);
    QCoro::Task<> selectProduct(PosProduct product);
    bool tryAddProduct(const PosProduct& product, std::vector<Json> modifiers = {});
    QCoro::Task<> submitScannedBarcode(QString code);
    void openPayment();
    // True, with a word to the cashier, while print and hold runs.
    bool refuseWhileHolding();
    QCoro::Task<> holdCurrentOrder();
    QCoro::Task<> switchToHeldOrder(QString heldOrderId);
    QCoro::Task<> showHeldInvoices();
    QCoro::Task<> clearCart();
    QCoro::Task<> showRefundEntry();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void rebuild();
    QWidget* buildSellingScreen();
    void refreshCatalogue();
    void refreshState();
    void refreshOrderType();
    void refreshSidePanel();
    void refreshHeldOrders();
    void rebuildCategoryRail();
    void navigate(const QString& location);
    bool mayGiveDiscounts() const;
    QCoro::Task<> pay();

    Services _s;
    std::optional<QString> _loadingProductId;
    bool _switchingHeldOrder = false;
    bool _holding = false;
    bool _paying = false;
    int _shownKind = -1;

    QVBoxLayout* _root = nullptr;
    QWidget* _screen = nullptr;
    PosHeader* _header = nullptr;
    QWidget* _shiftBanner = nullptr;
    QWidget* _rail = nullptr;
    QHBoxLayout* _railRow = nullptr;
    PosOrderTypeSelector* _orderType = nullptr;
    QWidget* _productSide = nullptr;
    RetailProductModel* _model = nullptr;
    RetailProductDelegate* _delegate = nullptr;
    RetailProductGridView* _grid = nullptr;
    QWidget* _noProducts = nullptr;
    QStackedLayout* _products = nullptr;
    QWidget* _sideHost = nullptr;
    QVBoxLayout* _sideSlot = nullptr;
    QPointer<QWidget> _side;
    std::optional<std::int64_t> _sideOrder;
    PosSplitLayout* _split = nullptr;
    HardwareBarcodeScanner* _scanner = nullptr;
};

} // namespace tpos
