#pragma once

#include "core/offline/offline_queue.h"
#include "features/barcode/data/barcode_lookup_repository.h"
#include "features/invoices/application/invoice_adjustment_service.h"
#include "features/invoices/application/sale_checkout_fixture.h"
#include "features/invoices/data/pos_invoice_local_repository.h"
#include "features/modifiers/data/product_modifier_repository.h"
#include "features/payments/data/pos_payment_method_repository.h"
#include "features/pos/presentation/cart_parts.h"
#include "features/pos/presentation/product_grid_model.h"
#include "features/pos/presentation/product_grid_view.h"
#include "features/pos/presentation/retail_pos_page.h"
#include "features/register/application/pos_bootstrap_controller.h"
#include "features/register/data/pos_bootstrap_repository.h"
#include "features/shift/application/shift_status_controller.h"
#include "shared/services/printing/printers/pos_receipt_actions.h"
#include "shared/ui/router/route_paths.h"
#include "shared/ui/router/router_view.h"
#include "shared/ui/widgets/app_toast.h"
#include "shared/ui/widgets/overlay_host.h"
#include "shared/ui/widgets/widget_language.h"
#include "support/app_route_records.h"
#include "support/root_view_support.h"
#include "test_backoffice.h"

#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <memory>
#include <vector>

namespace tpos::testing {

// The register context and the shift as a test sets them.
class RetailContext : public PosBootstrapController {
public:
    using PosBootstrapController::PosBootstrapController;
    using PosBootstrapController::setState;
};

class RetailShift : public ShiftStatusController {
public:
    using ShiftStatusController::setState;
    using ShiftStatusController::ShiftStatusController;
};

// The demo store's register context: its categories, its products (the coffee in three sizes with
// their barcodes), cash, KNET and card.
inline Json demoRegisterContext() {
    TestBackoffice demo;
    demo.seedDemoStore();
    Json context = registerContext();
    context["pos_mode"] = "hybrid";
    context["categories"] = Json::parse(demo.state().categories.dump());
    context["products"] = Json::parse(demo.state().products.dump());
    return context;
}

// The retail selling screen over the checkout fixture's register, cart and sale commit, on a window
// with the overlay layer, in a language.
class RetailScreenFixture : public SaleCheckoutFixture {
public:
    void SetUp() override {
        AppToast::dismissCurrent();
        Json json = demoRegisterContext();
        // Zaatar manakish with one piece left, for the stock refusal.
        for (Json& product : json["products"])
            if (product["id"] == 35) product["stock_quantity"] = 1;
        context = PosBootstrap::fromJson(json);
        await(store->put("bootstrap", "active", json));
        auto queue = std::make_shared<OfflineQueue>(store, uuidV4, clock);
        registerState = std::make_shared<RetailContext>(
            std::make_shared<PosBootstrapRepository>(nullptr, store, queue, clock), clock);
        registerState->setState(PosBootstrapState::data(*context));
        shiftState =
            std::make_shared<RetailShift>(nullptr, store, queue, ShiftStatusController::Context{}, clock);
        shiftState->setState(shift);
        records = std::make_shared<PosInvoiceLocalRepository>(store);
        printers = std::make_shared<QueueOnlyPrinterService>(store);
        employee->permissions.fill(false);
        employee->permissions[static_cast<std::size_t>(EmployeeFlag::sell)] = true;
    }
    void TearDown() override {
        delete window;
        settleUi();
        AppToast::dismissCurrent();
    }

    RetailPosPage::Services services() {
        RetailPosPage::Services s;
        s.context = registerState;
        s.shift = shiftState;
        s.cart = cart;
        s.activeEmployee = [this] { return employee; };
        std::shared_ptr<RetailContext> contextState = registerState;
        auto serverLookup = remoteLookup;
        const bool connected = online;
        s.barcodes = std::make_shared<BarcodeLookupRepository>(
            [contextState]() -> QCoro::Task<QList<PosProduct>> {
                co_return contextState->current()->products;
            },
            [connected]() -> QCoro::Task<bool> { co_return connected; },
            [serverLookup](QString code) -> QCoro::Task<std::optional<ProductLookupResult>> {
                if (serverLookup) co_return co_await serverLookup(std::move(code));
                co_return std::nullopt;
            });
        s.modifiers = std::make_shared<ProductModifierRepository>(store, nullptr);
        // The same sale commit, with refunds checked against the active employee's permissions.
        auto stock = std::make_shared<LocalStockRepository>(store, clock);
        auto commits = std::make_shared<SaleCommitRepository>(store, clock);
        PosInvoiceController::Services refunds;
        refunds.commits = commits;
        refunds.stock = stock;
        refunds.completion = std::make_shared<LocalSaleCompletion>(
            store, commits, std::make_shared<PosInvoiceLocalRepository>(store), stock,
            std::make_shared<OfflineQueue>(store, uuidV4, clock), clock);
        refunds.queueNumbers = std::make_shared<PosQueueNumberService>(store, clock, QTimeZone::utc());
        refunds.adjustments = std::make_shared<InvoiceAdjustmentService>(store, [this] { return employee; });
        refunds.clock = clock;
        s.invoices = std::make_shared<PosInvoiceController>(std::move(refunds));
        s.invoiceRecords = records;
        s.stock = stock;
        s.receipts = std::make_shared<PosReceiptActions>(printers, records);
        s.payment.checkout = checkout;
        s.payment.cart = cart;
        s.payment.devices = devices;
        s.payment.methods =
            std::make_shared<PosPaymentMethodRepository>(nullptr, []() -> QCoro::Task<> { co_return; });
        s.navigate = [this](const QString& location) { visited << location; };
        s.clock = clock;
        return s;
    }

    void open(const char* language = "en", QSize size = QSize(1280, 720)) {
        window = new QWidget;
        WidgetLanguage::apply(window, QString::fromLatin1(language));
        OverlayHost::install(window);
        auto* layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(showRouted(RoutePaths::retail, [this](QWidget* parent) {
            page = new RetailPosPage(services(), parent);
            return page;
        }));
        window->resize(size);
        window->show();
        window->activateWindow();
        page->setFocus();
        settleUi();
    }

    // A router on the program's records (their gates not applied) in `window`, showing at `path` the
    // page `build` makes: the selling page finds the records there, as the program's router holds them.
    RouterView* showRouted(const QString& path, std::function<QWidget*(QWidget* parent)> build) {
        const RouteTable& table = *routeTables.emplace_back(std::make_unique<RouteTable>(
            appRoutesWith({{path, [build = std::move(build)](const RouteMatch&, QWidget* parent) {
                                return build(parent);
                            }}})));
        auto* router = new RouterView(table, window);
        router->go(path);
        return router;
    }

    void grant(EmployeeFlag flag) { employee->permissions[static_cast<std::size_t>(flag)] = true; }
    QString toast() const { return AppToast::current() ? AppToast::current()->message() : QString(); }
    // The row of the grid that shows the product with this id (the first of its rows).
    int rowOf(const char* productId) const {
        ProductGridModel* model = page->products();
        for (int row = 0; row < model->count(); ++row)
            if (model->productAt(row).id() == QLatin1String(productId)) return row;
        return -1;
    }
    // A scanner burst: the characters, then Enter, as key presses reaching the screen.
    void scan(const QString& code) {
        QTest::keyClicks(page, code);
        QTest::keyClick(page, Qt::Key_Return);
    }
    std::int64_t quantityOf(const QString& productId) const {
        std::int64_t total = 0;
        for (const CartItem& line : cart->state().items)
            if (line.productId == productId) total += line.quantity;
        return total;
    }

    // The server's barcode lookup, asked when `online` and the catalogue here has no match.
    bool online = false;
    std::function<QCoro::Task<std::optional<ProductLookupResult>>(QString)> remoteLookup;
    std::shared_ptr<RetailContext> registerState;
    std::shared_ptr<RetailShift> shiftState;
    std::shared_ptr<PosInvoiceLocalRepository> records;
    std::shared_ptr<PrinterService> printers;
    QStringList visited;
    std::vector<std::unique_ptr<RouteTable>> routeTables; // outlive the routers, which read them
    QWidget* window = nullptr;
    RetailPosPage* page = nullptr;
};

} // namespace tpos::testing
