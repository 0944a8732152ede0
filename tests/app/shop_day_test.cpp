#include "app/tarvelo_pos_app.h"
#include "core/offline/box_offline_store.h"
#include "core/offline/offline_database.h"
#include "core/storage/app_paths.h"
#include "core/storage/secure_store.h"
#include "features/cart/application/cart_controller.h"
#include "features/invoices/data/pos_invoice_local_repository.h"
#include "features/invoices/presentation/payment_dialog.h"
#include "features/pos/presentation/pos_header.h"
#include "features/pos/presentation/product_grid_model.h"
#include "features/pos/presentation/product_grid_view.h"
#include "features/pos/presentation/retail_pos_page.h"
#include "features/pos_restaurant/presentation/restaurant_cart_panel.h"
#include "features/pos_restaurant/presentation/restaurant_pos_page.h"
#include "features/sync/data/sync_service.h"
#include "shared/services/payments/payment_device_service.h"
#include "shared/services/printing/runs/local_print_job.h"
#include "shared/services/printing/runs/print_queue_worker.h"
#include "shared/services/printing/runs/print_run.h"
#include "shared/ui/router/router_view.h"
#include "support/async_test.h"
#include "support/esc_pos_stream_decoder.h"
#include "support/failing_offline_store.h"
#include "support/fake_payment_bridge.h"
#include "support/fake_thermal_printer.h"
#include "support/root_view_support.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>

using namespace tpos;
using namespace std::chrono_literals;
using tpos::test::DecodedEscPos;
using tpos::test::FakeThermalPrinter;
using tpos::testing::FailingOfflineStore;

namespace {

// One register through a shop day: the program's root view on real encrypted box files (behind a
// store that can hold a write back), the test back-office on loopback, printers as TCP listeners
// and a card terminal behind the fake payment bridge.
struct ShopDayTerminal {
    explicit ShopDayTerminal(bool restaurant) : previousRoot(AppPaths::root()) {
        AppPaths::setRoot(home.path());
        backoffice.seedDemoStore();
        BackofficeJson front = BackofficeJson::object();
        front["id"] = "front-printer";
        front["name"] = "Front counter";
        front["printer_type"] = "network";
        front["connection_uri"] = QStringLiteral("tcp://127.0.0.1:%1").arg(receipts.port()).toStdString();
        front["settings_json"] = BackofficeJson{{"usage", "customer"}, {"paper_width_mm", 80}};
        front["is_active"] = true;
        backoffice.state().printers.push_back(front);
        if (restaurant)
            backoffice.seedRestaurantMode(QStringLiteral("tcp://127.0.0.1:%1").arg(kitchen.port()));
        backoffice.listen(0);

        auto box = std::make_shared<BoxOfflineStore>(await(OfflineDatabase::open(secure, boxes.path())));
        store = std::make_shared<FailingOfflineStore>(box);
        container.overrideWith<OfflineStore>(offlineStoreProvider, store);
        // The worker as the program runs it, on a quicker beat so a printer's return shows soon.
        container.overrideWith(printQueueWorkerProvider,
                               std::make_shared<PrintQueueWorker>(container.read(printRunProvider), 50ms));
        pointAtBackoffice(container, backoffice);
        disableUpdateChecks(container);
        window.resize(1280, 720);
        root = new TarveloPosApp(container, &window);
        window.setCentralWidget(root);
        root->router()->setTransitionsEnabled(false);
        window.show();
        settleUi();
    }
    ~ShopDayTerminal() {
        delete root;
        settleUi();
        AppPaths::setRoot(previousRoot);
    }

    QString location() const { return root->router()->location(); }
    bool reaches(const QString& path) {
        return waitUntil([&] { return location().startsWith(path); });
    }
    template <typename T = QWidget> T* shown(const QString& name) const {
        for (T* found : window.findChildren<T*>(name))
            if (found->isVisible()) return found;
        return nullptr;
    }
    template <typename T = QWidget> T* waitShown(const QString& name) {
        T* found = nullptr;
        waitUntil([&] { return (found = shown<T>(name)) != nullptr; });
        return found;
    }
    void click(QAbstractButton* button) {
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(waitUntil([&] { return button->isEnabled(); }));
        button->click();
        settleUi();
    }
    QAbstractButton* card(const char* name, const char* property, const char* value) {
        QAbstractButton* found = nullptr;
        waitUntil([&] {
            for (QAbstractButton* candidate :
                 window.findChildren<QAbstractButton*>(QString::fromLatin1(name)))
                if (candidate->isVisible() &&
                    candidate->property(property).toString() == QLatin1String(value))
                    found = candidate;
            return found != nullptr;
        });
        return found;
    }

    // Sign-in, register, the manager's PIN, the shift, and the selling screen.
    void openForSelling() {
        ASSERT_TRUE(reaches("/login"));
        QTest::keyClicks(waitShown<QLineEdit>("LoginPhoneField"), "50001234");
        QTest::keyClicks(shown<QLineEdit>("LoginPasswordField"), TestBackoffice::demoPassword);
        click(shown<QAbstractButton>("LoginSubmit"));
        ASSERT_TRUE(reaches("/register")) << location().toStdString();
        click(card("RegisterCard", "registerId", "11"));
        ASSERT_TRUE(reaches("/employee-selection")) << location().toStdString();
        click(card("EmployeeCard", "employeeId", "51"));
        for (const char* key : {"PinKey4", "PinKey3", "PinKey2", "PinKey1"})
            click(waitShown<QAbstractButton>(key));
        if (QAbstractButton* enter = shown<QAbstractButton>("PinSheetEnter"); enter && enter->isEnabled())
            click(enter);
        ASSERT_TRUE(reaches("/dashboard")) << location().toStdString();
        root->router()->go("/pos");
        ASSERT_TRUE(reaches("/shift")) << location().toStdString();
        QAbstractButton* twenty = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            for (QAbstractButton* chip : window.findChildren<QAbstractButton*>("ShiftQuickAmount"))
                if (chip->isVisible() && chip->text().contains("20.000")) twenty = chip;
            return twenty != nullptr;
        }));
        click(twenty);
        click(shown<QAbstractButton>("ShiftSubmit"));
        ASSERT_TRUE(reaches("/pos/")) << location().toStdString();
        cart = container.read(cartControllerProvider);
    }

    // Cash alone, or the card alone on the terminal.
    void pay(QWidget* page, const char* method) {
        QTest::keyClick(page, Qt::Key_F4);
        auto* dialog = waitShown<PaymentDialog>("PaymentDialog");
        ASSERT_NE(dialog, nullptr);
        if (QLatin1String(method) == QLatin1String("card")) {
            click(dialog->methodTile(QStringLiteral("card")));
            click(dialog->methodTile(QStringLiteral("cash")));
            ASSERT_EQ(dialog->entry().selected(), QStringList{"card"});
        }
        click(dialog->confirmButton());
        ASSERT_TRUE(waitUntil([&] {
            return cart->state().items.empty() && !shown<PaymentDialog>("PaymentDialog");
        })) << "the sale was not saved";
    }

    std::vector<LocalPrintJob> jobsOf(const char* type) {
        std::vector<LocalPrintJob> found;
        for (const Json& record : await(store->getAll(LocalPrintJob::collection))) {
            const LocalPrintJob job = LocalPrintJob::fromJson(record);
            if (job.type == QLatin1String(type)) found.push_back(job);
        }
        return found;
    }
    // Every sale pushed to the back-office, by its local id: how many times each arrived.
    std::map<std::string, int> pushedSales() {
        std::map<std::string, int> sales;
        for (const auto& [key, record] : backoffice.state().pushed.items()) {
            const BackofficeJson& item = record["item"];
            if (item.value("entity_type", "") == "pos_invoice" && item.value("operation", "") == "create")
                ++sales[item["payload"].value("local_offline_uuid", "")];
        }
        return sales;
    }

    QTemporaryDir home;
    QTemporaryDir boxes;
    QString previousRoot;
    MemorySecureStore secure;
    FakeThermalPrinter receipts;
    FakeThermalPrinter kitchen;
    FakePaymentBridge terminal;
    TestBackoffice backoffice;
    std::shared_ptr<FailingOfflineStore> store;
    ProviderContainer container;
    QMainWindow window;
    TarveloPosApp* root = nullptr;
    std::shared_ptr<CartController> cart;
};

void tapTile(ProductGridView* grid, ProductGridModel* model, const char* productId) {
    for (int row = 0; row < model->count(); ++row) {
        if (model->productAt(row).id() != QLatin1String(productId)) continue;
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->tileRect(row).center());
        return;
    }
    ADD_FAILURE() << "no tile for product " << productId;
}

void scanInto(QWidget* page, const char* code) {
    QTest::keyClicks(page, QString::fromLatin1(code));
    QTest::keyClick(page, Qt::Key_Return);
}

std::map<QString, std::int64_t> quantities(const std::vector<CartItem>& lines) {
    std::map<QString, std::int64_t> byProduct;
    for (const CartItem& line : lines)
        byProduct[line.productId] += line.quantity;
    return byProduct;
}

// A retail cashier holds an invoice while the disk is slow and scans the next customer's first item
// during the write; resumes the held one, pays it in cash and the other by card. Nothing the
// cashier did is lost or doubled: the carts are what was done, every sale is stored, printed and
// on the back-office once.
void playRetailCounterDay() {
    ShopDayTerminal app(false);
    app.openForSelling();
    ASSERT_TRUE(app.reaches("/pos/retail"));
    auto* page = app.waitShown<RetailPosPage>("RetailPosPage");
    ASSERT_NE(page, nullptr);
    std::shared_ptr<CartController> cart = app.cart;
    ASSERT_TRUE(waitUntil([&] {
        scanInto(page, "6281000000041"); // a croissant, once the catalogue is on the page
        return waitUntil([&] { return !cart->state().items.empty(); }, 2000);
    }));
    scanInto(page, "6281000000034"); // water
    ASSERT_TRUE(waitUntil([&] { return cart->state().items.size() == 2; }));
    const std::vector<CartItem> first = cart->state().items;
    ASSERT_TRUE(waitUntil([&] {
        const std::optional<Json> stored = await(app.store->get("carts", "active"));
        return stored && Cart::fromJson(*stored).items.size() == 2;
    })) << "both scans saved before the hold";

    // F6 while the disk stalls on the hold; the next customer's tea is scanned meanwhile.
    app.store->holdNextWrite(QStringLiteral("carts"));
    QTest::keyClick(page, Qt::Key_F6);
    ASSERT_TRUE(waitUntil([&] { return app.store->holdsAWrite(); }));
    scanInto(page, "6281000000027");
    ASSERT_TRUE(waitUntil([&] { return quantities(cart->state().items)["32"] == 1; }));
    app.store->releaseHeldWrite();
    ASSERT_TRUE(waitUntil([&] { return await(cart->heldCarts()).size() == 1; }));
    EXPECT_EQ(quantities(cart->state().items), (std::map<QString, std::int64_t>{{"32", 1}}))
        << "the tea is the current cart";
    EXPECT_EQ(quantities(await(cart->heldCarts())[0].cart.items), quantities(first)) << "the held invoice";
    EXPECT_TRUE(waitUntil([&] {
        const std::optional<Json> stored = await(app.store->get("carts", "active"));
        return stored && quantities(Cart::fromJson(*stored).items) == quantities(cart->state().items);
    })) << "the tea is on disk";

    // The held invoice comes back (the tea is parked meanwhile) and is paid in cash.
    app.click(page->header()->findChild<QAbstractButton*>("HeldInvoicesButton"));
    QWidget* sheet = app.waitShown("HeldInvoicesSheet");
    ASSERT_NE(sheet, nullptr);
    const QList<QPushButton*> rows = sheet->findChildren<QPushButton*>("SheetRow");
    ASSERT_EQ(rows.size(), 1);
    rows[0]->click();
    ASSERT_TRUE(waitUntil([&] { return quantities(cart->state().items) == quantities(first); }));
    app.pay(page, "cash");
    // Then the tea, by card.
    app.click(page->header()->findChild<QAbstractButton*>("HeldInvoicesButton"));
    sheet = app.waitShown("HeldInvoicesSheet");
    ASSERT_NE(sheet, nullptr);
    ASSERT_EQ(sheet->findChildren<QPushButton*>("SheetRow").size(), 1);
    sheet->findChildren<QPushButton*>("SheetRow")[0]->click();
    ASSERT_TRUE(waitUntil([&] { return quantities(cart->state().items)["32"] == 1; }));
    PaymentDeviceService::DeviceSetup setup;
    setup.name = "Counter terminal";
    setup.host = "127.0.0.1";
    setup.port = app.terminal.port();
    setup.paymentMethods = {"card"};
    await(app.container.read(paymentDeviceServiceProvider)->save(setup));
    app.pay(page, "card");

    EXPECT_TRUE(await(cart->heldCarts()).empty());
    EXPECT_TRUE(cart->state().items.empty());
    EXPECT_EQ(app.terminal.charged, std::vector<std::int64_t>{250}) << "the card is charged once";
    const std::vector<PosInvoice> invoices =
        await(app.container.read(posInvoiceLocalRepositoryProvider)->all());
    ASSERT_EQ(invoices.size(), 2u);
    ASSERT_TRUE(app.receipts.waitForJobs(2, 30000)) << "a receipt for each sale";
    for (const QByteArray& job : app.receipts.jobs())
        EXPECT_TRUE(DecodedEscPos::decode(job).ok);
    await(app.container.read(syncServiceProvider)->synchronize(false));
    const std::map<std::string, int> pushed = app.pushedSales();
    ASSERT_EQ(pushed.size(), 2u);
    for (const PosInvoice& invoice : invoices) {
        const auto found = pushed.find(invoice.localOfflineUuid.toStdString());
        ASSERT_NE(found, pushed.end());
        EXPECT_EQ(found->second, 1) << "each sale once on the back-office";
    }
    app.receipts.waitForJobs(3, 500);
    EXPECT_EQ(app.receipts.jobs().size(), 2) << "no receipt twice";
}

// A restaurant cashier prints and holds an order while the kitchen printer is off and taps a tile
// while the tickets are written; the kitchen printer comes back and prints the ticket by itself;
// the order is resumed, one more item added and paid. The kitchen got every line once, the tap
// during the run was refused, the sale is printed and on the back-office once.
void playRestaurantDay() {
    ShopDayTerminal app(true);
    app.kitchen.refuse(); // the kitchen printer is off
    app.openForSelling();
    ASSERT_TRUE(app.reaches("/pos/restaurant"));
    auto* page = app.waitShown<RestaurantPosPage>("RestaurantPosPage");
    ASSERT_NE(page, nullptr);
    std::shared_ptr<CartController> cart = app.cart;
    ASSERT_TRUE(waitUntil([&] { return page->products() && page->products()->count() > 0; }));
    tapTile(page->grid(), page->products(), "32"); // karak tea
    tapTile(page->grid(), page->products(), "33"); // water
    ASSERT_TRUE(waitUntil([&] { return cart->state().items.size() == 2; }));

    app.store->holdNextWrite(QStringLiteral("print_jobs"));
    app.click(page->cartPanel()->printAndHoldButton());
    ASSERT_TRUE(waitUntil([&] { return app.store->holdsAWrite(); }));
    tapTile(page->grid(), page->products(), "34"); // a croissant tapped while the ticket is written
    settleUi();
    EXPECT_EQ(cart->state().items.size(), 2u) << "the tap during the run is refused";
    app.store->releaseHeldWrite();
    ASSERT_TRUE(waitUntil([&] { return !page->isHolding() && cart->state().items.empty(); }));
    ASSERT_EQ(await(cart->heldCarts()).size(), 1u);
    ASSERT_EQ(app.jobsOf("kitchen_ticket").size(), 1u);
    ASSERT_TRUE(waitUntil([&] {
        const std::vector<LocalPrintJob> tickets = app.jobsOf("kitchen_ticket");
        return tickets[0].status == LocalPrintJobStatus::failed;
    })) << "the kitchen printer is off";
    EXPECT_FALSE(app.jobsOf("kitchen_ticket")[0].uncertainResult) << "refused: nothing printed";

    ASSERT_TRUE(app.kitchen.reopen()); // back on: the ticket prints by itself
    ASSERT_TRUE(app.kitchen.waitForJobs(1, 60000));

    const HeldCart held = await(cart->heldCarts())[0];
    await(page->switchToHeldOrder(held.id));
    ASSERT_EQ(cart->state().items.size(), 2u);
    tapTile(page->grid(), page->products(), "34");
    ASSERT_TRUE(waitUntil([&] { return cart->state().items.size() == 3; }));
    app.pay(page, "cash");

    ASSERT_TRUE(app.kitchen.waitForJobs(2, 60000)) << "the croissant goes to the kitchen with the sale";
    std::map<QString, std::int64_t> sentToKitchen;
    for (const LocalPrintJob& ticket : app.jobsOf("kitchen_ticket")) {
        EXPECT_EQ(ticket.status, LocalPrintJobStatus::completed);
        for (const Json& line : ticket.payload["ticket"]["items"])
            sentToKitchen[jsonText(line.value("product_id", Json())).remove('"')] +=
                line.value("quantity", 0);
    }
    EXPECT_EQ(sentToKitchen, (std::map<QString, std::int64_t>{{"32", 1}, {"33", 1}, {"34", 1}}))
        << "every line reached the kitchen exactly once";
    app.kitchen.waitForJobs(3, 500);
    EXPECT_EQ(app.kitchen.jobs().size(), 2) << "no ticket printed twice";
    for (const QByteArray& job : app.kitchen.jobs())
        EXPECT_TRUE(DecodedEscPos::decode(job).ok);

    EXPECT_TRUE(await(cart->heldCarts()).empty());
    EXPECT_TRUE(cart->state().items.empty());
    const std::vector<PosInvoice> invoices =
        await(app.container.read(posInvoiceLocalRepositoryProvider)->all());
    ASSERT_EQ(invoices.size(), 1u);
    EXPECT_EQ(quantities(invoices[0].items),
              (std::map<QString, std::int64_t>{{"32", 1}, {"33", 1}, {"34", 1}}));
    ASSERT_TRUE(app.receipts.waitForJobs(1, 30000));
    await(app.container.read(syncServiceProvider)->synchronize(false));
    const std::map<std::string, int> pushed = app.pushedSales();
    ASSERT_EQ(pushed.size(), 1u);
    EXPECT_EQ(pushed.begin()->second, 1);
    EXPECT_EQ(pushed.begin()->first, invoices[0].localOfflineUuid.toStdString());
}

} // namespace

// A shop day through the root view, on real box files, printers as TCP listeners and the test
// back-office: the counter of a retail shop, then a restaurant's.
TEST(ShopDayUi, HoldsScansPrintAndHoldAndPaymentsLoseNothingAndDoubleNothing) {
    {
        SCOPED_TRACE("retail counter");
        playRetailCounterDay();
    }
    {
        SCOPED_TRACE("restaurant");
        playRestaurantDay();
    }
}
