#include "app/tarvelo_pos_app.h"
#include "core/storage/app_paths.h"
#include "features/cart/application/cart_controller.h"
#include "features/invoices/presentation/payment_dialog.h"
#include "features/pos/presentation/retail_pos_page.h"
#include "features/sync/data/sync_service.h"
#include "shared/ui/router/router_view.h"
#include "support/async_test.h"
#include "support/root_view_support.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tpos;

namespace {

// The program as a shop starts it for the first time: the root view in a home of its own, on the
// demo store of a test back-office, nothing signed in and nothing linked.
struct FreshTerminal {
    FreshTerminal() : previousRoot(AppPaths::root()) {
        AppPaths::setRoot(home.path());
        backoffice.seedDemoStore();
        backoffice.listen(0);
        pointAtBackoffice(container, backoffice);
        disableUpdateChecks(container);
        window.resize(1280, 720);
        root = new TarveloPosApp(container, &window);
        window.setCentralWidget(root);
        root->router()->setTransitionsEnabled(false);
        window.show();
        settleUi();
    }
    ~FreshTerminal() {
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

    QTemporaryDir home;
    QString previousRoot;
    TestBackoffice backoffice;
    ProviderContainer container;
    QMainWindow window;
    TarveloPosApp* root = nullptr;
};

const BackofficeJson* pushedInvoice(TestBackoffice& backoffice) {
    for (const auto& [key, record] : backoffice.state().pushed.items()) {
        const BackofficeJson& item = record["item"];
        if (item.value("entity_type", "") == "pos_invoice" && item.value("operation", "") == "create")
            return &record;
    }
    return nullptr;
}

// What an error block on a dialog says.
QString shownError(QWidget* block) {
    if (!block) return QStringLiteral("no reason on the dialog");
    QStringList lines;
    for (QLabel* label : block->findChildren<QLabel*>())
        if (!label->text().isEmpty()) lines << label->text();
    return lines.join(QLatin1Char(' '));
}

} // namespace

// Sign-in, register set-up, the manager's PIN, opening the shift, a scanned croissant paid in cash,
// and the invoice on the back-office with the queue number the terminal gave it. A terminal whose
// register context carried no queue settings for the device refused every sale here.
TEST(SellingPathUi, AFreshTerminalSellsForCashAndTheInvoiceReachesTheBackOffice) {
    FreshTerminal app;
    ASSERT_TRUE(app.reaches("/login"));
    auto* phone = app.waitShown<QLineEdit>("LoginPhoneField");
    auto* password = app.shown<QLineEdit>("LoginPasswordField");
    ASSERT_NE(phone, nullptr);
    ASSERT_NE(password, nullptr);
    QTest::keyClicks(phone, "50001234");
    QTest::keyClicks(password, TestBackoffice::demoPassword);
    app.click(app.shown<QAbstractButton>("LoginSubmit"));

    ASSERT_TRUE(app.reaches("/register")) << app.location().toStdString();
    QAbstractButton* mainRegister = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (QAbstractButton* card : app.window.findChildren<QAbstractButton*>("RegisterCard"))
            if (card->isVisible() && card->property("registerId").toString() == "11") mainRegister = card;
        return mainRegister != nullptr;
    }));
    app.click(mainRegister);

    ASSERT_TRUE(app.reaches("/employee-selection")) << app.location().toStdString();
    QAbstractButton* manager = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (QAbstractButton* card : app.window.findChildren<QAbstractButton*>("EmployeeCard"))
            if (card->isVisible() && card->property("employeeId").toString() == "51") manager = card;
        return manager != nullptr;
    }));
    app.click(manager);
    for (const char* key : {"PinKey4", "PinKey3", "PinKey2", "PinKey1"})
        app.click(app.waitShown<QAbstractButton>(key));
    if (QAbstractButton* enter = app.shown<QAbstractButton>("PinSheetEnter"); enter && enter->isEnabled())
        app.click(enter);
    ASSERT_TRUE(app.reaches("/dashboard")) << app.location().toStdString();

    // Selling asks for a shift first and comes back once it is open.
    app.root->router()->go("/pos");
    ASSERT_TRUE(app.reaches("/shift")) << app.location().toStdString();
    QAbstractButton* twenty = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (QAbstractButton* chip : app.window.findChildren<QAbstractButton*>("ShiftQuickAmount"))
            if (chip->isVisible() && chip->text().contains("20.000")) twenty = chip;
        return twenty != nullptr;
    }));
    app.click(twenty);
    app.click(app.shown<QAbstractButton>("ShiftSubmit"));
    ASSERT_TRUE(app.reaches("/pos/retail")) << app.location().toStdString();
    ASSERT_TRUE(waitUntil([&] { return !app.backoffice.state().shifts.empty(); }))
        << "the shift was opened on the back-office";

    auto* page = app.waitShown<RetailPosPage>("RetailPosPage");
    ASSERT_NE(page, nullptr);
    std::shared_ptr<CartController> cart = app.container.read(cartControllerProvider);
    ASSERT_TRUE(waitUntil([&] {
        QTest::keyClicks(page, "6281000000041");
        QTest::keyClick(page, Qt::Key_Return);
        return waitUntil([&] { return !cart->state().items.empty(); }, 2000);
    })) << "the croissant's barcode once the catalogue is on the page";
    ASSERT_EQ(cart->state().items.size(), 1u);
    EXPECT_EQ(cart->state().totalFils(), 600);

    QTest::keyClick(page, Qt::Key_F4);
    auto* dialog = app.waitShown<PaymentDialog>("PaymentDialog");
    ASSERT_NE(dialog, nullptr);
    app.click(dialog->findChild<QAbstractButton*>("confirmPayment"));
    ASSERT_TRUE(waitUntil([&] { return cart->state().items.empty(); }))
        << "the sale was refused: " << shownError(app.shown<QWidget>("AppDialogRefusal")).toStdString();

    await(app.container.read(syncServiceProvider)->synchronize(false));
    const BackofficeJson* pushed = pushedInvoice(app.backoffice);
    ASSERT_NE(pushed, nullptr) << "the invoice was sent to the back-office";
    const BackofficeJson& payload = (*pushed)["item"]["payload"];
    EXPECT_EQ(payload.value("total_fils", 0), 600);
    const QString queueNumber = QString::fromStdString(payload.value("queue_number", ""));
    EXPECT_TRUE(QRegularExpression("^\\d{5}-T001-00001$").match(queueNumber).hasMatch())
        << "the main register's slot, the day's first number: " << queueNumber.toStdString();
    EXPECT_EQ((*pushed)["result"].value("queue_number", ""), queueNumber.toStdString())
        << "the back-office keeps the number the terminal gave the order";
}
