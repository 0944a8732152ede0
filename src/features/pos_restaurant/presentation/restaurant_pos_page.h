#pragma once

#include "features/cart/models/held_cart.h"
#include "features/catalog/models/pos_product.h"
#include "features/pos/presentation/pos_header.h"
#include "features/pos/presentation/selling_page.h"
#include "features/pos_restaurant/models/restaurant_pos_state.h"

#include <qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

namespace tpos {

class PosCustomerRepository;
class PosOrderTypeSelector;
class PosQueueNumberService;
class PrintRun;
class RestaurantCartPanel;
class RestaurantOrderPrinter;
class RestaurantPosController;

// "/pos/restaurant": the restaurant and café selling screen. Categories, how the order is served
// (dine-in at a table, takeaway, delivery to a customer) and the product grid on one side; the
// order panel (what the kitchen has and what is new) on the other, or a chosen website order.
// "Print & hold" sends the kitchen what changed and parks the order; the header's list and F6
// bring parked orders back; F4 pays, F8 refunds a recent receipt. The order itself lives in the
// shared cart and restaurant state, so leaving the screen keeps it.
class RestaurantPosPage : public SellingPage {
    Q_OBJECT
public:
    struct Services : SellingPage::Services {
        std::shared_ptr<RestaurantPosController> restaurant;
        std::shared_ptr<PosCustomerRepository> customers;
        std::shared_ptr<RestaurantOrderPrinter> orderPrinter;
        std::shared_ptr<PosQueueNumberService> queueNumbers;
        std::shared_ptr<PrintRun> printRun; // may be null: the order panel then reads no print queue
    };

    explicit RestaurantPosPage(Services services, QWidget* parent = nullptr);
    ~RestaurantPosPage() override;

    const std::optional<QString>& loadingProduct() const { return _loadingProductId; }
    bool isSwitchingHeldOrder() const { return _switchingHeldOrder; }
    bool isHolding() const { return _holding; }

    PosOrderTypeSelector* orderType() const { return _orderType; }
    RestaurantCartPanel* cartPanel() const;
    QWidget* productSide() const { return _productSide; }

    // The held-order entry of the header's list: "Order <queue number>", else the customer, the
    // label or "Held order"; tagged with the way it is served or its table.
    static PosHeaderHeldOrder headerHeldOrder(const HeldCart& held, const QString& languageCode);
    // "Dine in - Table 4 - Salem" (the table only for dine-in).
    static QString currentOrderLabel(const RestaurantPosState& state, const QString& languageCode);

    QCoro::Task<> selectProduct(PosProduct product);
    bool tryAddProduct(const PosProduct& product, std::vector<Json> modifiers = {});
    // True, with a word to the cashier, while print and hold runs.
    bool refuseWhileHolding();
    QCoro::Task<> holdCurrentOrder();
    // The tickets of the current order that may have printed only in part, when the cashier, asked,
    // says to send them again: none when there are none or the cashier holds the order without
    // them; no answer when the question was dismissed (then nothing is held).
    QCoro::Task<std::optional<std::vector<QString>>> askToSendAgain();
    QCoro::Task<> switchToHeldOrder(QString heldOrderId);
    QCoro::Task<> showHeldInvoices();
    QCoro::Task<> clearCart();

private:
    QWidget* buildSellingScreen() override;
    void forgetSellingScreen() override;
    std::optional<QString> shownCategory() const override;
    QString shownSearch() const override;
    void chooseCategory(std::optional<QString> categoryId) override;
    void catalogueChanged(const PosBootstrap& bootstrap) override;
    std::optional<QString> preparingProductId() const override { return _loadingProductId; }
    // A chosen website order, or print and hold under way: the products take no tap.
    bool productsLocked() const override { return orderSelected() || _holding; }
    void sellingStateChanged(bool selling, bool locked) override;
    QWidget* buildCartPanel(QWidget* host) override;
    bool refusesPayment() override { return refuseWhileHolding(); }
    void heldKey() override { runWhileShown("heldInvoices", &RestaurantPosPage::showHeldInvoices); }
    // No scan lands while print and hold sends the order: it would be on no ticket.
    bool inputHeld() const override { return _holding; }
    QCoro::Task<> productTapped(PosProduct product) override { return selectProduct(std::move(product)); }
    QCoro::Task<> codeNotFound(QString code) override;
    QCoro::Task<> productScanned(ProductLookupResult found) override;
    void refreshOrderType();
    void refreshHeldOrders();

    std::shared_ptr<RestaurantPosController> _restaurant;
    std::shared_ptr<PosCustomerRepository> _customers;
    std::shared_ptr<RestaurantOrderPrinter> _orderPrinter;
    std::shared_ptr<PosQueueNumberService> _queueNumbers;
    std::shared_ptr<PrintRun> _printRun;
    std::optional<QString> _loadingProductId;
    bool _switchingHeldOrder = false;
    bool _holding = false;

    PosOrderTypeSelector* _orderType = nullptr;
    QWidget* _productSide = nullptr;
};

} // namespace tpos
