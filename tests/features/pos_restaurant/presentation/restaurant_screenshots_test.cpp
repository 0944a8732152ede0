#include "core/utils/detached_task.h"
#include "features/pos_restaurant/presentation/customer_info_dialog.h"
#include "features/pos_restaurant/presentation/restaurant_screen_fixture.h"
#include "shared/services/printing/transport/raw_printer_channel.h"
#include "shared/ui/widgets/app_dialog.h"
#include "support/currency_signs.h"
#include "support/root_view_support.h"

#include <QAbstractButton>
#include <QDir>
#include <QMenu>
#include <QPainter>

using namespace tpos;
using namespace tpos::testing;

namespace {

class RestaurantScreensUi : public RestaurantScreenFixture {
protected:
    void shoot(const QString& name) {
        EXPECT_TRUE(waitForAStillFrame(window));
        const QString file = QDir(screenshotFolder()).filePath(name + QStringLiteral(".png"));
        EXPECT_TRUE(window->grab().save(file)) << file.toStdString();
        EXPECT_EQ(textsWithTheOtherCurrencySign(window), QStringList()) << name.toStdString();
    }
    const PosProduct& productOf(const char* id) const {
        for (const PosProduct& product : context->products)
            if (product.id() == QLatin1String(id)) return product;
        throw std::logic_error("no such product");
    }
    // An order at table 4 of which the kitchen has the shawarma and one tea, with a second tea and
    // a croissant added since.
    void ringUpSentOrder() {
        cart->addProduct(productOf("36"),
                         {Json::parse(R"({"id":"711","group_id":"71","group_key":"modifier:71",
            "name":"Garlic","name_ar":"ثوم","name_en":"Garlic","price_fils":0})"),
                          Json::parse(R"({"id":"721","group_id":"72","group_key":"modifier:72",
            "name":"Cheese","name_ar":"جبن","name_en":"Cheese","price_fils":150})")});
        cart->addProduct(productOf("32"));
        cart->markKitchenDispatched(false);
        cart->addProduct(productOf("32"));
        cart->addProduct(productOf("34"));
        cart->addNote(cart->state().items[2].lineKey(), QStringLiteral("warm"));
        restaurant->selectServiceType(ServiceType::dineIn);
        restaurant->updateTableNumber(QStringLiteral("4"));
    }
};

} // namespace

// The restaurant screen empty and with an order partly in the kitchen (both also on the tablets'
// 1024 x 600, the empty one with its header's "more" menu too), the same at a narrow width (the order type's
// pills under its chips), the table picker and the customer details dialog, in Arabic and English, into
// TPOS_SCREENSHOT_DIR.
TEST_F(RestaurantScreensUi, Screenshots) {
    const ScopedAppTheme theme;
    grant(EmployeeFlag::giveDiscounts);
    // A seller who may open every page of the header, so that it shows all its icons.
    for (EmployeeFlag flag :
         {EmployeeFlag::accessSettings, EmployeeFlag::voidOrders, EmployeeFlag::closeShift})
        grant(flag);
    await(customers->save(QStringLiteral("50001234"), QStringLiteral("سالم"),
                          QStringLiteral("السالمية، قطعة 2"), QStringLiteral("المنزل")));
    await(customers->save(QStringLiteral("66661111"), QStringLiteral("Ali"),
                          QStringLiteral("Jabriya, block 9"), QStringLiteral("Work")));
    for (const char* language : {"ar", "en"}) {
        const QString lang = QString::fromLatin1(language);
        await(cart->clear());
        restaurant->clearCustomerAndTable();
        openRestaurant(language);
        shoot(QStringLiteral("restaurant_pos_empty_%1").arg(lang));
        window->resize(1024, 600);
        settleUi();
        EXPECT_EQ(window->size(), QSize(1024, 600));
        shoot(QStringLiteral("restaurant_pos_1024x600_%1").arg(lang));
        // The header's "more" menu, which the compact bar opens, drawn over the window.
        restaurantPage->header()->moreButton()->click();
        QMenu* menu = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            menu = restaurantPage->header()->findChild<QMenu*>(QStringLiteral("PosHeaderMenu"));
            return menu && menu->isVisible();
        }));
        EXPECT_TRUE(waitForAStillFrame(window));
        QPixmap withMenu = window->grab();
        {
            QPainter painter(&withMenu);
            painter.drawPixmap(window->mapFromGlobal(menu->mapToGlobal(QPoint(0, 0))), menu->grab());
        }
        EXPECT_TRUE(
            withMenu.save(QDir(screenshotFolder())
                              .filePath(QStringLiteral("restaurant_pos_menu_1024x600_%1.png").arg(lang))));
        menu->close();
        ASSERT_TRUE(waitUntil([&] { return !menu->isVisible(); }));
        ringUpSentOrder();
        settleUi();
        shoot(QStringLiteral("restaurant_pos_order_1024x600_%1").arg(lang));
        window->resize(1280, 720);
        settleUi();
        shoot(QStringLiteral("restaurant_pos_%1").arg(lang));

        runDetached(QStringLiteral("shot.picker"),
                    [this]() -> QCoro::Task<> { co_await restaurantPage->orderType()->showTablePicker(); });
        ASSERT_TRUE(waitUntil([&] { return overlay<TablePickerSheet>() != nullptr; }));
        shoot(QStringLiteral("restaurant_table_picker_%1").arg(lang));
        overlay<TablePickerSheet>()->finish(std::nullopt);
        ASSERT_TRUE(waitUntil([&] { return overlay<TablePickerSheet>() == nullptr; }));

        restaurant->selectServiceType(ServiceType::delivery);
        restaurant->updateCustomerName(QStringLiteral("Ali"));
        restaurant->updateCustomerPhone(QStringLiteral("66661111"));
        restaurant->updateDeliveryFeeFils(500);
        cart->applyDeliveryFee(500);
        runDetached(QStringLiteral("shot.customer"), [this]() -> QCoro::Task<> {
            co_await restaurantPage->orderType()->showCustomerDialog();
        });
        CustomerInfoDialog* dialog = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            dialog = overlay<CustomerInfoDialog>();
            return dialog && dialog->savedCustomers().size() == 2;
        }));
        ASSERT_TRUE(dialog->selectedCustomer().has_value());
        dialog->selectCustomer(*dialog->selectedCustomer());
        shoot(QStringLiteral("restaurant_customer_dialog_%1").arg(lang));
        dialog->deliveryFeeField()->setText(QStringLiteral("1.2.3"));
        dialog->saveButton()->click();
        ASSERT_TRUE(waitUntil([&] { return !dialog->errorText().isEmpty(); }));
        shoot(QStringLiteral("restaurant_customer_dialog_error_%1").arg(lang));
        dialog->done(AppDialog::Rejected);
        ASSERT_TRUE(waitUntil([&] { return overlay<CustomerInfoDialog>() == nullptr; }));
        shoot(QStringLiteral("restaurant_pos_delivery_%1").arg(lang));

        window->resize(1000, 720);
        settleUi();
        EXPECT_EQ(window->width(), 1000);
        shoot(QStringLiteral("restaurant_pos_narrow_%1").arg(lang));
        delete window;
        window = nullptr;
        settleUi();
    }
}

// The order partly in the kitchen while its ticket waits in the print queue (the kitchen printer
// cannot be reached): the sent lines say they wait for the kitchen printer, in Arabic and English.
TEST_F(RestaurantScreensUi, ScreenshotsOfLinesWaitingForTheKitchenPrinter) {
    const ScopedAppTheme theme;
    printRun = std::make_shared<PrintRun>(store, std::make_shared<UnavailableRawPrinterChannel>());
    for (const char* language : {"ar", "en"}) {
        await(cart->clear());
        restaurant->clearCustomerAndTable();
        ringUpSentOrder();
        putFailedKitchenTicket(
            Json::array({cart->state().items[0].toJson(), cart->state().items[1].toJson()}), false);
        openRestaurant(language);
        ASSERT_TRUE(
            waitUntil([&] { return restaurantPage->cartPanel()->linesAwaitingKitchen().size() == 2; }));
        shoot(QStringLiteral("restaurant_pos_kitchen_waiting_%1").arg(QString::fromLatin1(language)));
        delete window;
        window = nullptr;
        settleUi();
    }
}

// The order whose ticket its kitchen printer stopped taking part-way: the sent lines say it may have
// printed in part, and Print & hold asks before it sends the ticket again, in Arabic and English, on
// 1280 x 720 and the tablets' 1024 x 600.
TEST_F(RestaurantScreensUi, ScreenshotsOfATicketThatMayHavePrintedInPart) {
    const ScopedAppTheme theme;
    printRun = std::make_shared<PrintRun>(store, std::make_shared<UnavailableRawPrinterChannel>());
    for (const char* language : {"ar", "en"}) {
        for (const QSize size : {QSize(1280, 720), QSize(1024, 600)}) {
            await(cart->clear());
            restaurant->clearCustomerAndTable();
            ringUpSentOrder();
            putFailedKitchenTicket(
                Json::array({cart->state().items[0].toJson(), cart->state().items[1].toJson()}), true);
            openRestaurant(language, size);
            ASSERT_TRUE(waitUntil([&] { return restaurantPage->cartPanel()->linesInDoubt().size() == 2; }));
            const QString suffix = (size.width() < 1280 ? QStringLiteral("1024x600_") : QString()) +
                                   QString::fromLatin1(language);
            shoot(QStringLiteral("restaurant_pos_kitchen_in_doubt_") + suffix);
            restaurantPage->cartPanel()->printAndHoldButton()->click();
            AppDialog* question = nullptr;
            ASSERT_TRUE(waitUntil([&] {
                return (question = window->findChild<AppDialog*>(QStringLiteral("AppConfirmDialog"))) !=
                       nullptr;
            }));
            EXPECT_TRUE(waitForAStillFrame(window));
            EXPECT_TRUE(grabWithDialog(window, question)
                            .save(QDir(screenshotFolder())
                                      .filePath(QStringLiteral("restaurant_pos_kitchen_send_again_") +
                                                suffix + QStringLiteral(".png"))));
            question->findChild<QAbstractButton*>(QStringLiteral("ConfirmDialogCancel"))->click();
            ASSERT_TRUE(waitUntil([&] { return !restaurantPage->isHolding(); }));
            delete window;
            window = nullptr;
            settleUi();
        }
    }
}
