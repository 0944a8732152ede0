#include "features/coupons/presentation/coupon_redemption_page.h"
#include "features/online_orders/presentation/online_order_panel.h"
#include "features/pos/presentation/cart_page.h"
#include "features/pos/presentation/pos_discount_editor.h"
#include "features/pos/presentation/retail_screen_fixture.h"
#include "shared/ui/widgets/pos_split_layout.h"
#include "support/currency_signs.h"

#include <QDir>

using namespace tpos;
using namespace tpos::testing;

namespace {

class RetailScreensUi : public RetailScreenFixture {
protected:
    void shoot(QWidget* what, const QString& name) {
        EXPECT_TRUE(waitForAStillFrame(what->window()));
        const QString file = QDir(screenshotFolder()).filePath(name + QStringLiteral(".png"));
        EXPECT_TRUE(what->grab().save(file)) << file.toStdString();
        EXPECT_EQ(textsWithTheOtherCurrencySign(what->window()), QStringList()) << name.toStdString();
    }
    void fillCart() {
        scan(QStringLiteral("6281000000331"));
        scan(QStringLiteral("6281000000027"));
        scan(QStringLiteral("6281000000027"));
        scan(QStringLiteral("6281000000041"));
        ASSERT_TRUE(waitUntil([&] { return cart->state().items.size() == 3; }));
        settleUi();
    }
};

} // namespace

// The retail screen wide and narrow, empty and with a cart, the cart sheet, the discount editor, the
// cart page and the coupon page, in Arabic and English, into TPOS_SCREENSHOT_DIR.
TEST_F(RetailScreensUi, Screenshots) {
    const ScopedAppTheme theme;
    grant(EmployeeFlag::giveDiscounts);
    // A seller who may open every page of the header, so that it shows all its icons.
    for (EmployeeFlag flag :
         {EmployeeFlag::accessSettings, EmployeeFlag::voidOrders, EmployeeFlag::closeShift})
        grant(flag);
    for (const char* language : {"ar", "en"}) {
        const QString lang = QString::fromLatin1(language);
        await(cart->clear());
        open(language);
        shoot(window, QStringLiteral("retail_pos_empty_%1").arg(lang));
        fillCart();
        shoot(window, QStringLiteral("retail_pos_%1").arg(lang));
        page->cartPanel()->editDiscount();
        ASSERT_TRUE(waitUntil([&] { return openDiscountTypeDialog(page) != nullptr; }));
        shoot(window, QStringLiteral("discount_editor_%1").arg(lang));
        openDiscountTypeDialog(page)->finish(std::nullopt);
        settleUi();

        window->resize(600, 720);
        settleUi();
        shoot(window, QStringLiteral("retail_pos_narrow_%1").arg(lang));
        page->split()->showMobileCart();
        shoot(window, QStringLiteral("retail_pos_narrow_sheet_%1").arg(lang));
        delete window;
        window = nullptr;
        settleUi();
        await(cart->clear());
        open(language, QSize(600, 720));
        shoot(window, QStringLiteral("retail_pos_narrow_empty_%1").arg(lang));
        fillCart();
        delete window;
        window = nullptr;
        settleUi();

        window = new QWidget;
        WidgetLanguage::apply(window, lang);
        OverlayHost::install(window);
        auto* layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        CartPage::Services cartServices;
        cartServices.cart = cart;
        cartServices.payment = services().payment;
        layout->addWidget(new CartPage(cartServices, window));
        window->resize(1280, 720);
        window->show();
        shoot(window, QStringLiteral("cart_page_%1").arg(lang));
        delete window;

        window = new QWidget;
        WidgetLanguage::apply(window, lang);
        OverlayHost::install(window);
        layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        CouponRedemptionPage::Services couponServices;
        couponServices.isOnline = []() -> QCoro::Task<bool> { co_return false; };
        auto* coupon = new CouponRedemptionPage(couponServices, window);
        layout->addWidget(coupon);
        window->resize(1280, 720);
        window->show();
        coupon->codeField()->setText(QStringLiteral("WELCOME10"));
        await(coupon->redeem());
        shoot(window, QStringLiteral("coupon_redeem_%1").arg(lang));
        delete window;

        window = new QWidget;
        WidgetLanguage::apply(window, lang);
        layout = new QVBoxLayout(window);
        const OnlineOrder order = OnlineOrder::fromJson(Json::parse(R"({
            "id": 5, "order_number": "W-1001", "fulfillment_method": "delivery",
            "customer_name": "سارة", "customer_phone": "+96550000000", "delivery_address_text": "السالمية، قطعة 4",
            "notes": "بدون سكر", "total_amount_fils": 3750, "currency_code": "KWD",
            "items": [{"name_ar": "لاتيه", "name_en": "Latte", "quantity": "2", "total_amount_fils": 2500,
                       "modifiers": [{"name_ar": "حليب شوفان", "name_en": "Oat milk", "price_fils": 150},
                                     {"name": "Extra shot"}]},
                      {"name_ar": "كرواسون", "name_en": "Croissant", "quantity": "1", "total_amount_fils": 1250}]})"));
        layout->addWidget(new OnlineOrderPanel(order, nullptr, window));
        window->resize(400, 720);
        window->show();
        shoot(window, QStringLiteral("online_order_panel_%1").arg(lang));
        delete window;
        window = nullptr;
        settleUi();
    }
}
