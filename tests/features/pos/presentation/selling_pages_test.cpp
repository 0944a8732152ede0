#include "features/coupons/data/coupon_service.h"
#include "features/coupons/presentation/coupon_redemption_page.h"
#include "features/online_orders/presentation/online_order_panel.h"
#include "features/pos/presentation/cart_page.h"
#include "features/pos/presentation/cart_parts.h"
#include "features/pos/presentation/pos_entry_page.h"
#include "features/pos/presentation/pos_header.h"
#include "features/pos/presentation/retail_screen_fixture.h"
#include "shared/services/printing/printers/printer_service.h"
#include "shared/services/printing/transport/raw_printer_channel.h"
#include "shared/ui/theme/app_theme.h"
#include "shared/ui/widgets/overlay_host.h"
#include "support/backoffice_fixture.h"
#include "support/bidi_layout.h"
#include "support/fake_raw_printer_channel.h"
#include "support/fake_thermal_printer.h"
#include "support/print_fixtures.h"
#include "support/root_view_support.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>

using namespace tpos;
using namespace tpos::testing;

namespace {

class SellingPagesUi : public RetailScreenFixture {
protected:
    QWidget* host(const char* language = "en") {
        window = new QWidget;
        WidgetLanguage::apply(window, QString::fromLatin1(language));
        OverlayHost::install(window);
        new QVBoxLayout(window);
        window->resize(1280, 720);
        return window;
    }
    void show(QWidget* widget) {
        window->layout()->addWidget(widget);
        window->show();
        settleUi();
    }
    // The compact header's "more" menu, opened by its button; none when it does not open.
    QMenu* openMoreMenu(PosHeader* header) {
        header->moreButton()->click();
        QMenu* menu = nullptr;
        waitUntil(
            [&] { return (menu = header->findChild<QMenu*>(QStringLiteral("PosHeaderMenu"))) != nullptr; });
        return menu;
    }
    // The header's services with the register's one printer "Front" listening on `front`, printing
    // through the printer service of `printing`.
    PosHeader::Services headerPrintingOn(const tpos::test::FakeThermalPrinter& front,
                                         ProviderContainer& printing) {
        const std::string uri = "tcp://127.0.0.1:" + std::to_string(front.port());
        Json json = registerContext();
        json["printers"] = Json::array({printfx::printer("p1", "Front", Json::object(), uri.c_str())});
        registerState->setState(PosBootstrapState::data(PosBootstrap::fromJson(json)));
        printing.overrideWith(offlineStoreProvider, store);
        printing.overrideWith(rawPrinterChannelProvider, std::static_pointer_cast<RawPrinterChannel>(
                                                             std::make_shared<FakeRawPrinterChannel>()));
        PosHeader::Services s;
        std::shared_ptr<RetailContext> contextState = registerState;
        s.registerContext = [contextState] { return contextState->current(); };
        s.receipts = std::make_shared<PosReceiptActions>(printing.read(printerServiceProvider), records);
        return s;
    }
    CartPage::Services cartServices() {
        CartPage::Services s;
        s.cart = cart;
        s.payment = services().payment;
        s.payment.registerContext = [this] { return context; };
        s.navigate = [this](const QString& location) { visited << location; };
        return s;
    }
};

PosBootstrap entryContext(const char* mode, bool requireShift) {
    Json json = registerContext();
    json["pos_mode"] = mode;
    json["offline_settings"]["require_shift"] = requireShift;
    return PosBootstrap::fromJson(json);
}

} // namespace

TEST(PosEntryPage, TheRegistersModeAndShiftDecideWhereSellingStarts) {
    ShiftState open;
    open.shiftId = QStringLiteral("7");
    open.openedAt = UtcTime::fromMillis(1);
    ShiftState closed = open;
    closed.closedAt = UtcTime::fromMillis(2);
    struct Case {
        const char* mode;
        bool requireShift;
        ShiftState shift;
        const char* expected;
    };
    const Case cases[] = {
        {"hybrid", true, open, "/pos/retail"},
        {"retail_scanner", false, closed, "/pos/retail"},
        {"restaurant_cafe", false, ShiftState{}, "/pos/restaurant"},
        {"hybrid", true, closed, "/shift?returnTo=%2Fpos%2Fretail"},
        {"restaurant_cafe", true, ShiftState{}, "/shift?returnTo=%2Fpos%2Frestaurant"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PosEntryPage::destination(entryContext(c.mode, c.requireShift), c.shift), c.expected)
            << c.mode;
}

TEST_F(SellingPagesUi, CartPageChangesQuantitiesAndMovesOnAfterTheSale) {
    ringUp();
    host();
    auto* page = new CartPage(cartServices(), window);
    show(page);
    ASSERT_EQ(page->tiles().size(), 2);
    EXPECT_EQ(page->tiles()[0]->lineTotal(), "10.000 KWD");
    page->tiles()[1]->decreaseButton()->click();
    ASSERT_TRUE(waitUntil([&] { return page->tiles().size() == 1; })) << "minus on a line of 1 removes it";
    EXPECT_EQ(page->totals()->valueOf("Total"), "10.000 KWD");

    // Cancel leaves the page as it was.
    auto first = page->openPayment();
    PaymentDialog* dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (dialog = window->findChild<PaymentDialog*>()) != nullptr; }));
    EXPECT_FALSE(dialog->isDismissible()) << "a tap outside does not close it";
    dialog->cancelButton()->click();
    await(std::move(first));
    EXPECT_TRUE(visited.isEmpty());

    auto second = page->openPayment();
    ASSERT_TRUE(waitUntil([&] { return (dialog = window->findChild<PaymentDialog*>()) != nullptr; }));
    dialog->confirmButton()->click();
    await(std::move(second));
    EXPECT_EQ(visited, QStringList{"/receipt"});
    EXPECT_TRUE(page->showsEmptyState());
    EXPECT_FALSE(page->payButton()->isEnabled());
}

TEST_F(SellingPagesUi, CouponRedemptionOnlineAndOffline) {
    TestBackoffice backoffice;
    backoffice.seedDemoStore();
    ASSERT_NE(backoffice.listen(0), 0);
    ApiClient::Options options;
    options.baseUrl = backoffice.baseUrl();
    auto api = std::make_shared<ApiClient>(options);
    api->setAuthToken(backoffice.issueToken());
    bool online = false;
    CouponRedemptionPage::Services services;
    services.coupons = std::make_shared<CouponService>(api);
    services.isOnline = [&online]() -> QCoro::Task<bool> { co_return online; };
    host();
    auto* page = new CouponRedemptionPage(services, window);
    show(page);

    page->codeField()->setText(QStringLiteral("welcome10"));
    await(page->redeem());
    EXPECT_EQ(page->errorText(), "Coupons can only be redeemed while connected to the internet.");
    EXPECT_TRUE(backoffice.requestsTo(QStringLiteral("/api/pos/coupons/redeem")).isEmpty())
        << "no request offline";
    EXPECT_EQ(page->codeField()->text(), "welcome10") << "the code stays";

    online = true;
    page->codeField()->clear();
    await(page->redeem());
    EXPECT_FALSE(page->errorText().isEmpty()) << "an empty code is refused";
    EXPECT_TRUE(backoffice.requestsTo(QStringLiteral("/api/pos/coupons/redeem")).isEmpty());

    page->codeField()->setText(QStringLiteral(" welcome10 "));
    auto running = page->redeem();
    EXPECT_TRUE(page->isBusy());
    EXPECT_FALSE(page->redeemButton()->isEnabled());
    await(page->redeem()); // a second press while one runs does nothing
    await(std::move(running));
    ASSERT_TRUE(page->result());
    EXPECT_EQ(page->result()->code, "WELCOME10");
    EXPECT_EQ(page->errorText(), "");
    EXPECT_EQ(page->codeField()->text(), "");
    EXPECT_EQ(backoffice.requestsTo(QStringLiteral("/api/pos/coupons/redeem")).size(), 1);

    // A failure the terminal words itself reads in the page's language.
    backoffice.script("POST", QStringLiteral("/api/pos/coupons/redeem"),
                      TestBackoffice::fail(404, QStringLiteral("not_found"), QStringLiteral("Not Found")));
    page->codeField()->setText(QStringLiteral("welcome10"));
    await(page->redeem());
    EXPECT_EQ(page->errorText(), "The server has no API route POST /api/pos/coupons/redeem. Check that the "
                                 "deployed back-office carries the point-of-sale routes.");
}

TEST_F(SellingPagesUi, TheWebsiteOrderPanelShowsTheOrderAsSent) {
    const OnlineOrder order = OnlineOrder::fromJson(Json::parse(R"({
        "id": 5, "order_number": "W-1001", "fulfillment_method": "TABLE",
        "customer_name": " Sara ", "customer_email": "   ", "customer_phone": "+96550000000",
        "table_label": "T4", "notes": "No sugar", "total_amount_fils": 0, "currency_code": "KWD",
        "items": [{"name_ar": "", "name_en": "Latte", "quantity": "2", "total_amount_fils": 2500,
                   "modifiers": [{"name": "Oat milk"}]}]})"));
    host("ar");
    auto* panel = new OnlineOrderPanel(order, nullptr, window);
    show(panel);
    const QStringList texts = panel->shownTexts();
    EXPECT_TRUE(texts.contains(QStringLiteral("طلب طاولة"))) << texts.join(" | ").toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("الاسم:  Sara "))) << "shown untrimmed";
    EXPECT_FALSE(texts.join("|").contains(QStringLiteral("البريد"))) << "a blank e-mail is left out";
    EXPECT_TRUE(texts.contains(QStringLiteral("2× Latte"))) << "no Arabic name: the English one";
    EXPECT_TRUE(texts.contains(QStringLiteral("0.000 د.ك"))) << "the Arabic screen's currency sign";
    EXPECT_EQ(OnlineOrderPanel::money(12'500, "KWD", "en"), "12.500 KWD");
    EXPECT_EQ(OnlineOrderPanel::money(12'500, "", "ar"), "12.500 د.ك");
    EXPECT_EQ(OnlineOrderPanel::money(12'500, "SAR", "ar"), "12.500 SAR") << "another currency by its code";
}

// The bell's list of website orders in Arabic reads right to left: the number at the right, then
// the service, then who ordered; a customer known only by the phone is shown with the phone reading
// left to right ("+965…", the plus at the left), not "…965+". The menu lays its entries out left to
// right whatever its direction, so both directions are checked.
TEST(PosHeaderTexts, TheBellsEntryReadsRightToLeftWithThePhoneLeftToRight) {
    const OnlineOrder order = OnlineOrder::fromJson(Json::parse(
        R"({"id": 5, "order_number": "W-1001", "fulfillment_method": "DELIVERY", "customer_phone": "+96550000000"})"));
    const QString line = PosHeader::onlineOrderEntry(order, "ar");
    const qsizetype plus = line.indexOf(QStringLiteral("+965"));
    const qsizetype number = line.indexOf(QStringLiteral("W-1001"));
    const qsizetype service = line.indexOf(QStringLiteral("توصيل"));
    ASSERT_TRUE(plus >= 0 && number >= 0 && service >= 0) << line.toStdString();
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        LaidOutLine laid(line, direction);
        EXPECT_TRUE(laid.leftOf(plus, plus + 1)) << direction << ": the plus before the digits";
        EXPECT_TRUE(laid.leftOf(plus + 1, plus + 11)) << direction;
        EXPECT_TRUE(laid.leftOf(service, number)) << direction << ": the number comes first, at the right";
        EXPECT_TRUE(laid.leftOf(plus, service)) << direction << ": the phone comes last, at the left";
    }
}

// A website order's item names its modifiers and options as the cart names a line's: in the
// screen's language, else by the plain name the back office may send alone, else in the other
// language, with the price a choice adds; a choice without any name is left out.
TEST_F(SellingPagesUi, TheWebsiteOrderPanelNamesModifiersAsTheCartDoes) {
    struct Case {
        const char* item;
        const char* arabic; // the line under the item; "" when there is none
        const char* english;
    };
    const Case cases[] = {
        {R"({"modifiers": [{"name": "Oat milk"}]})", "Oat milk", "Oat milk"},
        {R"({"modifiers": [{"name_ar": "جبن", "name_en": "Cheese", "name": "Cheese", "price_fils": 150}]})",
         "جبن +0.150 د.ك", "Cheese +0.150 KWD"},
        {R"({"modifiers": [{"name_en": "Extra shot"}, {"name_ar": "حليب شوفان"}]})", "Extra shot، حليب شوفان",
         "Extra shot, حليب شوفان"},
        {R"({"modifiers": [{"name_ar": "ثوم", "name_en": "Garlic"}], "options": [{"name": " Large "}]})",
         "ثوم، Large", "Garlic, Large"},
        {R"({"modifiers": [{"name_en": " "}, {"price_fils": 100}, 5], "options": "none"})", "", ""},
    };
    for (const Case& c : cases) {
        Json item = Json::parse(c.item);
        item["name_ar"] = "لاتيه";
        item["name_en"] = "Latte";
        item["quantity"] = "2";
        item["total_amount_fils"] = 2500;
        Json json = Json::parse(R"({"id": 5, "order_number": "W-1001", "total_amount_fils": 2500})");
        json["items"] = Json::array({item});
        const OnlineOrder order = OnlineOrder::fromJson(json);
        for (const auto& [language, expected] : {std::pair{"ar", c.arabic}, std::pair{"en", c.english}}) {
            SCOPED_TRACE(std::string(c.item) + " in " + language);
            host(language);
            auto* panel = new OnlineOrderPanel(order, nullptr, window);
            show(panel);
            const QStringList texts = panel->shownTexts();
            const qsizetype name =
                texts.indexOf(QLatin1String(language) == QLatin1String("ar") ? QStringLiteral("2× لاتيه")
                                                                             : QStringLiteral("2× Latte"));
            ASSERT_GE(name, 0) << texts.join(" | ").toStdString();
            const QString under = texts.value(name + 1);
            if (*expected)
                EXPECT_EQ(under, QString::fromUtf8(expected));
            else
                EXPECT_EQ(under, QLatin1String(language) == QLatin1String("ar") ? QStringLiteral("2.500 د.ك")
                                                                                : QStringLiteral("2.500 KWD"))
                    << "no line of modifiers: the item's total follows";
            delete window;
            window = nullptr;
            settleUi();
        }
    }
}

// The order number is a code: it reads left to right, and like every line of the panel it stands
// at the start edge of the reading direction, on the right in Arabic, also when it is all Latin
// (as an English item name or modifier in the Arabic panel is).
TEST_F(SellingPagesUi, TheWebsiteOrderPanelsLinesStandAtTheStartEdge) {
    const ScopedAppTheme theme;
    const OnlineOrder order = OnlineOrder::fromJson(Json::parse(R"({
        "id": 5, "order_number": "W-1001", "fulfillment_method": "delivery", "total_amount_fils": 2500,
        "items": [{"name_en": "Latte", "quantity": "2", "total_amount_fils": 2500,
                   "modifiers": [{"name": "Oat milk"}]}]})"));
    for (const char* language : {"ar", "en"}) {
        SCOPED_TRACE(language);
        const bool arabic = QLatin1String(language) == QLatin1String("ar");
        host(language);
        window->resize(400, 720);
        auto* panel = new OnlineOrderPanel(order, nullptr, window);
        show(panel);
        QList<QLabel*> lines{panel->numberLabel()};
        for (QLabel* label : panel->findChildren<QLabel*>(QStringLiteral("OrderText")))
            if (label->text() == QStringLiteral("2× Latte") || label->text() == QStringLiteral("Oat milk"))
                lines << label;
        ASSERT_EQ(lines.size(), 3);
        for (QLabel* line : lines) {
            SCOPED_TRACE(line->text().toStdString());
            ASSERT_GT(line->width(), 200) << "a line as wide as its column";
            const auto ink = inkColumns(line);
            ASSERT_TRUE(ink);
            if (arabic)
                EXPECT_GT(ink->first, line->width() / 2) << "on the right, where Arabic starts";
            else
                EXPECT_LT(ink->second, line->width() / 2) << "on the left";
        }
        const QString number = panel->numberLabel()->text();
        EXPECT_TRUE(number.startsWith(QChar(0x2066)) && number.endsWith(QChar(0x2069)))
            << "a left-to-right island inside the Arabic panel";
        delete window;
        window = nullptr;
        settleUi();
    }
}

// The website order's details and the cart's line area stand on their panel's white, not on the
// window's grey: read below the last thing each shows, where only the fill is drawn.
TEST_F(SellingPagesUi, PanelsShowTheirWhiteBelowTheirLastLine) {
    const ScopedAppTheme theme;
    const auto fillBelow = [](QWidget* area) {
        QWidget* top = area->window();
        QImage picture(top->size(), QImage::Format_ARGB32);
        picture.fill(Qt::magenta);
        top->render(&picture);
        return QColor(picture.pixel(area->mapTo(top, QPoint(area->width() / 2, area->height() - 10)))).name();
    };
    const QString white = AppTheme::color(AppTheme::Paint::surface).name();
    for (const char* language : {"ar", "en"}) {
        SCOPED_TRACE(language);
        const OnlineOrder order = OnlineOrder::fromJson(Json::parse(R"({
            "id": 5, "order_number": "W-1001", "fulfillment_method": "delivery", "customer_name": "Sara",
            "total_amount_fils": 2500, "currency_code": "KWD",
            "items": [{"name_en": "Latte", "quantity": "2", "total_amount_fils": 2500}]})"));
        host(language);
        window->resize(400, 720);
        auto* panel = new OnlineOrderPanel(order, nullptr, window);
        show(panel);
        auto* details = panel->findChild<QScrollArea*>();
        ASSERT_NE(details, nullptr);
        EXPECT_EQ(fillBelow(details), white) << "the website order's details";
        delete window;
        window = nullptr;
        settleUi();

        cart->addProduct(context->products.front(), {});
        open(language);
        ASSERT_TRUE(waitUntil([&] { return page->cartPanel()->tiles().size() == 1; }));
        settleUi();
        auto* lines = page->cartPanel()->findChild<QScrollArea*>(QStringLiteral("CartLines"));
        ASSERT_NE(lines, nullptr);
        EXPECT_EQ(fillBelow(lines), white) << "the cart's line area";
        delete window;
        window = nullptr;
        settleUi();
        await(cart->clear());
    }
}

// "Print last invoice" and the invoice language in the restaurant header, against a printer on
// 127.0.0.1 and the local printer records.
TEST_F(SellingPagesUi, TheHeadersReceiptActionsReportWhatHappened) {
    tpos::test::FakeThermalPrinter front;
    ProviderContainer printing;
    PosHeader::Services s = headerPrintingOn(front, printing);
    host();
    auto* header = new PosHeader(QStringLiteral("restaurant"), QString(), {}, s, window);
    show(header);
    EXPECT_FALSE(header->isCompact());
    header->printLastInvoice();
    ASSERT_TRUE(waitUntil([&] { return toast() == "No previous invoice found"; }));
    EXPECT_TRUE(AppToast::current()->showsErrorIcon()) << "nothing was printed: a refusal, in red";
    EXPECT_EQ(AppToast::current()->background(), QColor::fromRgba(AppToast::errorColor));
    await(records->save(PosInvoice::fromJson(printfx::invoice("inv-9"))));
    header->printLastInvoice();
    EXPECT_TRUE(header->isPrintingLastInvoice());
    ASSERT_TRUE(waitUntil([&] { return toast() == "The last invoice was sent to the printer"; }));
    EXPECT_FALSE(AppToast::current()->showsErrorIcon());
    EXPECT_TRUE(front.waitForJobs(1));
    // A printer that is off: the sale's own warning, naming the printer, not a settings problem.
    front.refuse();
    header->printLastInvoice();
    ASSERT_TRUE(waitUntil([&] { return !header->isPrintingLastInvoice(); }));
    EXPECT_TRUE(
        toast().contains("did not print: printer “\u2068Front\u2069” cannot be reached. It will print "
                         "by itself when the printer is back."))
        << toast().toStdString();
    EXPECT_EQ(AppToast::current()->background(), QColor::fromRgba(AppToast::warningColor));
    EXPECT_FALSE(AppToast::current()->showsErrorIcon());

    ASSERT_TRUE(waitUntil([&] { return header->invoiceLanguage() == "ar"; }));
    header->toggleInvoiceLanguage();
    ASSERT_TRUE(waitUntil([&] { return toast() == "Invoice language changed to English"; }));
    EXPECT_EQ(header->invoiceLanguageButton()->text(), "EN");
    EXPECT_EQ(await(store->get("local_printers", "p1"))->at("settings_json").at("language"), "en");
    window->resize(1209 + 2 * window->layout()->contentsMargins().left(), 720);
    settleUi();
    EXPECT_EQ(header->width(), 1209);
    EXPECT_TRUE(header->isCompact());
    EXPECT_EQ(header->menuValues().first(), "invoice_language");
    EXPECT_FALSE(header->invoiceLanguageButton()->isVisible());
}

// On a small screen the restaurant header folds its actions into the "more" menu, which opens under
// its button and wholly inside the window, in either direction: its entries are not cut at the edge.
TEST_F(SellingPagesUi, TheMoreMenuOpensInsideTheWindow) {
    const ScopedAppTheme theme; // the menu's rows take their touch height from the theme
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    for (const char* language : {"ar", "en"}) {
        SCOPED_TRACE(language);
        host(language);
        // The window fills the screen, as the terminal's window does on a small screen.
        window->setGeometry(screen);
        auto* header = new PosHeader(QStringLiteral("restaurant"), QString(), {}, {}, window);
        show(header);
        ASSERT_TRUE(header->isCompact());
        auto* more = header->findChild<QAbstractButton*>(QStringLiteral("PosHeaderMore"));
        ASSERT_TRUE(more && more->isVisible());
        more->click();
        QMenu* menu = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            menu = header->findChild<QMenu*>(QStringLiteral("PosHeaderMenu"));
            return menu && menu->isVisible();
        }));
        settleUi();
        const QRect inside(window->mapToGlobal(QPoint(0, 0)), window->size());
        EXPECT_TRUE(inside.contains(menu->geometry()))
            << "menu " << menu->geometry().x() << "," << menu->geometry().y() << " " << menu->width() << "x"
            << menu->height() << " in a window " << inside.width() << " wide";
        // Its entries keep their whole width inside the menu.
        for (QAction* action : menu->actions())
            EXPECT_TRUE(menu->rect().contains(menu->actionGeometry(action))) << action->text().toStdString();
        menu->close();
        delete window;
        window = nullptr;
        settleUi();
    }
}

// One language at a time: the header's "more" menu reads in the screen's direction and names the
// invoice language in the screen's language ("لغة الفاتورة: العربية", not "AR :لغة الفاتورة").
TEST_F(SellingPagesUi, TheMoreMenuNamesTheInvoiceLanguageInTheScreensLanguage) {
    const struct {
        const char* language;
        Qt::LayoutDirection direction;
        QString entry;
    } cases[] = {
        {"ar", Qt::RightToLeft, QStringLiteral("لغة الفاتورة: العربية")},
        {"en", Qt::LeftToRight, QStringLiteral("Invoice language: Arabic")},
    };
    for (const auto& c : cases) {
        host(c.language);
        window->resize(1000, 720);
        auto* header = new PosHeader(QStringLiteral("restaurant"), QString(), {}, {}, window);
        show(header);
        ASSERT_TRUE(header->isCompact());
        QMenu* menu = openMoreMenu(header);
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->layoutDirection(), c.direction) << c.language;
        EXPECT_EQ(menu->actions().first()->text(), c.entry);
        menu->close();
        delete window;
        window = nullptr;
    }
}

// The header's way to the settings page says where it goes, in the "more" menu of a small screen
// (1024 x 600) as on the wide bar's button: "Settings", the page's own title, not "Printer".
TEST_F(SellingPagesUi, TheWayToTheSettingsIsNamedForThePageItOpens) {
    const struct {
        const char* language;
        QString settings;
    } cases[] = {{"ar", QStringLiteral("الإعدادات")}, {"en", QStringLiteral("Settings")}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        int opened = 0;
        PosHeader::Actions actions;
        actions.printerSettings = [&opened] { ++opened; };
        host(c.language);
        window->resize(1024, 600);
        auto* header = new PosHeader(QStringLiteral("restaurant"), QString(), actions, {}, window);
        show(header);
        ASSERT_TRUE(header->isCompact());
        QMenu* menu = openMoreMenu(header);
        ASSERT_NE(menu, nullptr);
        const int entry = static_cast<int>(header->menuValues().indexOf(QStringLiteral("printer")));
        ASSERT_GE(entry, 0);
        QAction* settings = menu->actions().at(entry);
        EXPECT_EQ(settings->text(), c.settings);
        settings->trigger();
        EXPECT_EQ(opened, 1) << "the entry opens the settings";
        menu->close();
        delete window;
        window = nullptr;

        host(c.language);
        auto* wide = new PosHeader(QStringLiteral("retail"), QString(), actions, {}, window);
        show(wide);
        auto* button = wide->findChild<QAbstractButton*>(QStringLiteral("PrinterSettingsButton"));
        ASSERT_TRUE(button && button->isVisible());
        EXPECT_EQ(button->toolTip(), c.settings);
        EXPECT_EQ(button->accessibleName(), c.settings);
        delete window;
        window = nullptr;
    }
}

// The restaurant header's held orders: a list whose face counts them, which cannot be opened with
// none, and whose choice switches to the order and leaves the face as it was.
TEST_F(SellingPagesUi, TheRestaurantHeadersHeldOrdersListCountsAndSwitches) {
    for (const char* language : {"ar", "en"}) {
        QStringList chosen;
        PosHeader::Actions actions;
        actions.heldOrderChosen = [&chosen](const QString& id) { chosen << id; };
        host(language);
        auto* header = new PosHeader(QStringLiteral("restaurant"), QString(), actions, {}, window);
        show(header);
        auto* list = header->findChild<QComboBox*>(QStringLiteral("HeldOrdersList"));
        ASSERT_NE(list, nullptr);
        EXPECT_FALSE(header->findChild<QWidget*>(QStringLiteral("HeldInvoicesButton"))->isVisible())
            << "the list takes the place of the retail held-invoices button";
        const QString prefix =
            QString::fromUtf8(language == std::string("ar") ? "الطلبات المعلّقة (" : "Held orders (");
        EXPECT_EQ(list->placeholderText(), prefix + "0)");
        EXPECT_FALSE(list->isEnabled()) << "nothing to choose";

        header->setHeldOrders(
            {{QStringLiteral("cart-1"), QStringLiteral("Order 1-00001"), QStringLiteral("Table 4")},
             {QStringLiteral("cart-2"), QStringLiteral("Sara"), QStringLiteral("Delivery")}});
        EXPECT_EQ(list->placeholderText(), prefix + "2)");
        ASSERT_TRUE(list->isEnabled());
        ASSERT_EQ(list->count(), 2);
        EXPECT_EQ(list->itemText(1), "Sara (Delivery)");
        EXPECT_EQ(list->currentIndex(), -1) << "the face shows the count, not an order";

        list->showPopup();
        ASSERT_TRUE(waitUntil([&] { return list->view()->isVisible(); }));
        const QRect row = list->view()->visualRect(list->model()->index(1, 0));
        QTest::mouseClick(list->view()->viewport(), Qt::LeftButton, {}, row.center());
        ASSERT_TRUE(waitUntil([&] { return !chosen.isEmpty(); })) << language;
        EXPECT_EQ(chosen, QStringList{"cart-2"});
        EXPECT_EQ(list->currentIndex(), -1);
        delete window;
        window = nullptr;
    }
}

// The header's printer icon asks before it prints again: a stray tap costs no paper, and "No"
// leaves the printer alone. The menu's entry asks the same.
TEST_F(SellingPagesUi, ReprintingTheLastInvoiceFromTheHeaderAsksFirst) {
    tpos::test::FakeThermalPrinter front;
    ProviderContainer printing;
    PosHeader::Services s = headerPrintingOn(front, printing);
    await(records->save(PosInvoice::fromJson(printfx::invoice("inv-9"))));
    host();
    auto* header = new PosHeader(QStringLiteral("restaurant"), QString(), {}, s, window);
    show(header);
    const auto confirmButton = [this](const char* name) {
        QAbstractButton* button = nullptr;
        waitUntil([&] {
            return (button = window->findChild<QAbstractButton*>(QString::fromLatin1(name))) != nullptr;
        });
        return button;
    };

    header->findChild<QAbstractButton*>(QStringLiteral("PrintLastInvoiceButton"))->click();
    QAbstractButton* cancel = confirmButton("ConfirmDialogCancel");
    ASSERT_NE(cancel, nullptr) << "a tap asks first";
    EXPECT_FALSE(header->isPrintingLastInvoice());
    cancel->click();
    ASSERT_TRUE(waitUntil([&] { return !OverlayHost::isModalOpen(window); }));
    settleUi();
    EXPECT_FALSE(header->isPrintingLastInvoice());
    EXPECT_EQ(front.connectionCount(), 0) << "no paper for a stray tap";

    header->findChild<QAbstractButton*>(QStringLiteral("PrintLastInvoiceButton"))->click();
    QAbstractButton* confirm = confirmButton("ConfirmDialogConfirm");
    ASSERT_NE(confirm, nullptr);
    confirm->click();
    ASSERT_TRUE(waitUntil([&] { return toast() == "The last invoice was sent to the printer"; }));
    EXPECT_TRUE(front.waitForJobs(1));
}

// Every icon of the selling header names itself: a tooltip for the mouse and the same words for
// the screen reader, in the screen's language (the icons carry no words at 1280 px).
TEST_F(SellingPagesUi, EveryHeaderIconHasATooltipAndAnAccessibleName) {
    const struct {
        const char* language;
        const char* closeShift;
        const char* home;
    } cases[] = {{"en", "Close shift", "Home"}, {"ar", "إغلاق الوردية", "الرئيسية"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        host(c.language);
        PosHeader::Actions actions;
        actions.closeShift = [] {};
        actions.home = [] {};
        actions.printerSettings = [] {};
        actions.sync = [] {};
        actions.recentReceipts = [] {};
        actions.heldInvoices = [] {};
        auto* header = new PosHeader(QStringLiteral("retail"), QString(), actions, {}, window);
        show(header);
        int icons = 0;
        for (QToolButton* button : header->findChildren<QToolButton*>()) {
            // The search field's own marks (the magnifier, the clear cross) belong to the field.
            if (!button->isVisible() || qobject_cast<QLineEdit*>(button->parentWidget())) continue;
            ++icons;
            EXPECT_FALSE(button->toolTip().trimmed().isEmpty()) << button->objectName().toStdString();
            EXPECT_FALSE(button->accessibleName().trimmed().isEmpty()) << button->objectName().toStdString();
        }
        EXPECT_GE(icons, 6);
        auto* shift = header->findChild<QToolButton*>(QStringLiteral("CloseShiftButton"));
        auto* home = header->findChild<QToolButton*>(QStringLiteral("HomeButton"));
        ASSERT_NE(shift, nullptr);
        ASSERT_NE(home, nullptr);
        EXPECT_EQ(shift->toolTip(), QString::fromUtf8(c.closeShift));
        EXPECT_EQ(shift->accessibleName(), QString::fromUtf8(c.closeShift));
        EXPECT_EQ(home->toolTip(), QString::fromUtf8(c.home));
        EXPECT_EQ(home->accessibleName(), QString::fromUtf8(c.home));
        delete window;
        window = nullptr;
    }
}
