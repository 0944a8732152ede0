#include "kit_fixture.h"

#include "shared/ui/widgets/pos_sidebar.h"
#include "shared/ui/widgets/widget_language.h"

#include <QAbstractButton>
#include <QImage>
#include <QLabel>
#include <QRegularExpression>
#include <QTest>
#include <QToolButton>

using namespace tpos;
using namespace kit_test;

namespace {
QStringList visibleTargets(const PosSidebar* rail) {
    QStringList targets;
    for (SidebarNavButton* button : rail->navButtons())
        targets << button->property("tposTarget").toString();
    return targets;
}
} // namespace

// Where the side navigation goes, by path, sign-in and width (760 is wide, 759 narrow).
TEST(PosScaffoldUi, SideNavigationByPathSignInAndWidth) {
    struct Case {
        const char* path;
        bool signedIn;
        int width;
        bool hideSidebar;
        bool beside;
        bool drawer;
        bool navigationBar;
    };
    const Case cases[] = {
        {"/dashboard", true, 760, false, true, false, true},
        {"/dashboard", true, 759, false, false, true, true},
        {"/dashboard", false, 1280, false, false, false, true},
        {"/login", false, 1280, false, false, false, false},
        {"/login", true, 1280, false, false, false, false},
        {"/pos", true, 1280, false, true, false, false},
        {"/pos/retail", true, 1280, false, false, false, false},
        {"/pos/restaurant", true, 700, false, false, false, false},
        {"/register/select", true, 1280, false, false, false, true},
        {"/register", true, 1280, false, false, false, true},
        {"/payment", true, 1280, false, false, false, true},
        {"/receipt", true, 1280, false, false, false, true},
        {"/employee-selection", true, 1280, false, false, false, true},
        {"/settings", true, 1280, true, false, false, true},
        {"/settings", true, 700, true, false, false, true},
        {"/invoices/17", true, 900, false, true, false, true},
    };
    for (const Case& c : cases) {
        KitWindow app("en", c.width);
        app.shell->setSignedIn(c.signedIn);
        frameOptions().hideSidebar = c.hideSidebar;
        PosScaffold* frame = app.go(QString::fromLatin1(c.path));
        ASSERT_NE(frame, nullptr) << c.path;
        const std::string why = std::string(c.path) + (c.signedIn ? " signed in " : " signed out ") +
                                std::to_string(c.width) + (c.hideSidebar ? " hidden" : "");
        EXPECT_EQ(frame->width(), c.width) << why;
        EXPECT_EQ(frame->sidebarBeside(), c.beside) << why;
        EXPECT_EQ(frame->drawerMode(), c.drawer) << why;
        EXPECT_EQ(frame->menuButton() != nullptr, c.drawer)
            << why << ": a menu button exactly in drawer mode";
        EXPECT_EQ(frame->navigationBar() != nullptr, c.navigationBar) << why;
        if (c.beside) {
            EXPECT_EQ(frame->sidebar()->width(), PosSidebar::expandedWidth) << why;
        }
    }
}

// The body's inset follows the width of the body area: 12 from 700, 8 below; full bleed none.
TEST(PosScaffoldUi, BodyInsetAndReadableWidth) {
    struct Case {
        int width;
        bool fullBleed;
        int inset;
        int bodyWidth;
    };
    for (const Case& c : {Case{700, false, 12, 676}, Case{699, false, 8, 683}, Case{1280, false, 12, 1080},
                          Case{1280, true, 0, 1280}}) {
        KitWindow app("en", c.width);
        frameOptions().fullBleed = c.fullBleed;
        PosScaffold* frame = app.go(QStringLiteral("/pos/retail")); // no side navigation, no bar
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->bodyInset(), c.inset) << c.width;
        QWidget* body = frame->findChild<QWidget*>(QStringLiteral("FrameBody"));
        EXPECT_EQ(body->width(), c.bodyWidth) << c.width;
        EXPECT_EQ(body->x() + body->width() / 2, c.width / 2) << "centred at " << c.width;
    }
}

TEST(PosScaffoldUi, DefaultBarTitleFollowsTheRoute) {
    struct Case {
        const char* path;
        const char* english;
        const char* arabic;
    };
    const Case cases[] = {
        {"/invoices/17", "Invoices & returns", "الفواتير والمرتجع"},
        {"/settings/printers", "Printers", "الطابعات"},
        {"/settings/payment-devices", "Payment devices", "أجهزة الدفع"},
        {"/settings", "Settings", "الإعدادات"},
        {"/register/select", "Device & register", "الجهاز والصندوق"},
        {"/dashboard", "Home", "الرئيسية"},
        {"/payment-methods", "Tarvelo POS", "Tarvelo POS"},
        {"/employees/manage", "Tarvelo POS", "Tarvelo POS"},
    };
    for (const char* language : {"en", "ar"}) {
        QWidget screen;
        WidgetLanguage::apply(&screen, QString::fromLatin1(language));
        for (const Case& c : cases) {
            EXPECT_EQ(PosScaffold::titleForRoute(AppRouter::router().recordFor(QString::fromLatin1(c.path)),
                                                 &screen),
                      QString::fromUtf8(QString(language) == "en" ? c.english : c.arabic))
                << c.path << " " << language;
        }
    }
}

// The default bar's title is drawn at the leading edge whatever its script: a Latin title stands at
// the right of an Arabic bar.
TEST(PosScaffoldUi, DefaultBarTitleStandsAtTheLeadingEdge) {
    for (const char* language : {"ar", "en"}) {
        KitWindow app(language);
        PosScaffold* frame = app.go(QStringLiteral("/payment-methods"));
        ASSERT_NE(frame, nullptr);
        auto* title = frame->findChild<QLabel*>(QStringLiteral("DefaultNavigationBarTitle"));
        ASSERT_NE(title, nullptr);
        ASSERT_EQ(title->text(), QStringLiteral("Tarvelo POS"));
        const QImage image = title->grab().toImage();
        int first = image.width();
        int last = -1;
        for (int x = 0; x < image.width(); ++x) {
            for (int y = 0; y < image.height(); ++y) {
                const QRgb pixel = image.pixel(x, y);
                if (qAlpha(pixel) > 128 && qGray(pixel) < 128) {
                    first = std::min(first, x);
                    last = x;
                    break;
                }
            }
        }
        ASSERT_GE(last, 0) << language << ": the title is drawn";
        if (QString::fromLatin1(language) == QLatin1String("ar")) {
            EXPECT_GT(first, image.width() / 2) << "the title stands at the right in Arabic";
        } else {
            EXPECT_LT(last, image.width() / 2) << "the title stands at the left in English";
        }
    }
}

// Back pops when it can, otherwise goes where the route's record says: "/pos" from "/payment" and
// "/dashboard", "/dashboard" elsewhere.
TEST(PosScaffoldUi, BackNavigationTargets) {
    struct Case {
        const char* from;
        const char* to;
    };
    for (const Case& c :
         {Case{"/dashboard", "/pos"}, Case{"/payment", "/pos"}, Case{"/receipt", "/dashboard"},
          Case{"/shift", "/dashboard"}, Case{"/sync", "/dashboard"}, Case{"/settings", "/dashboard"},
          Case{"/register/select", "/dashboard"}}) {
        KitWindow app;
        frameOptions().topbar = true;
        PosScaffold* frame = app.go(QString::fromLatin1(c.from));
        auto* bar = qobject_cast<PosTopbar*>(frame->header());
        ASSERT_NE(bar, nullptr);
        ASSERT_TRUE(bar->offersBack()) << c.from;
        bar->backButton()->click();
        settle();
        EXPECT_EQ(app.router->location(), QString::fromLatin1(c.to)) << "back from " << c.from;
    }

    KitWindow app;
    frameOptions().topbar = true;
    app.go(QStringLiteral("/receipt"));
    auto* detail = new QLabel(QStringLiteral("detail"));
    app.router->push(detail);
    QPointer<QLabel> pushed(detail);
    auto* bar = new PosTopbar(QStringLiteral("Detail"), {}, true, {}, detail);
    bar->backButton()->click();
    settle();
    EXPECT_TRUE(pushed.isNull()) << "a pushed page is popped";
    EXPECT_EQ(app.router->location(), "/receipt") << "the route stays";

    for (const char* root : {"/", "/splash", "/login"}) {
        PosScaffold* frame = app.go(QString::fromLatin1(root));
        auto* rootBar = qobject_cast<PosTopbar*>(frame->header());
        ASSERT_NE(rootBar, nullptr);
        EXPECT_FALSE(rootBar->offersBack()) << root << " never offers back";
    }
}

// The entries offered, in order, by the employee's permissions, the selling mode and the shift: each
// exactly where its route lets the employee in, narrowed for the daily inventory (a stock-keeping
// mode) and the employee management (`manageEmployees`).
TEST(PosScaffoldUi, SidebarEntriesByPermissionModeAndShift) {
    using F = EmployeeFlag;
    struct Case {
        const char* why;
        std::optional<Employee> employee;
        bool tracksInventory;
        bool shiftOpen;
        QStringList targets;
    };
    const QStringList settings{"/sync", "/settings/printers", "/settings/payment-devices?source=sidebar",
                               "/settings?source=sidebar"};
    const QStringList everything = QStringList{"/dashboard",
                                               "/pos",
                                               "/payment-methods",
                                               "/coupons/redeem",
                                               "/invoices?source=sidebar",
                                               "/customers",
                                               "/inventory-jard",
                                               "/employees/manage",
                                               "/shift"} +
                                   settings + QStringList{"/employee-selection"};
    const QStringList bare{"/dashboard", "/payment-methods", "/customers", "/employee-selection"};
    const Case cases[] = {
        {"no employee", std::nullopt, true, false, bare},
        {"cashier without flags", employeeWith("cashier", {}), true, false, bare},
        {"selling",
         employeeWith("cashier", {F::sell}),
         false,
         false,
         {"/dashboard", "/pos", "/payment-methods", "/customers", "/employee-selection"}},
        {"discounts bring coupons",
         employeeWith("cashier", {F::giveDiscounts}),
         false,
         false,
         {"/dashboard", "/payment-methods", "/coupons/redeem", "/customers", "/employee-selection"}},
        {"voids bring the invoice list",
         employeeWith("cashier", {F::voidOrders}),
         false,
         false,
         {"/dashboard", "/payment-methods", "/invoices?source=sidebar", "/customers", "/employee-selection"}},
        {"inventory needs a stock-keeping mode", employeeWith("cashier", {F::manageInventory}), false, false,
         bare},
        {"inventory in a stock-keeping mode",
         employeeWith("cashier", {F::manageInventory}),
         true,
         false,
         {"/dashboard", "/payment-methods", "/customers", "/inventory-jard", "/employee-selection"}},
        {"employee management",
         employeeWith("cashier", {F::manageEmployees}),
         false,
         false,
         {"/dashboard", "/payment-methods", "/customers", "/employees/manage", "/employee-selection"}},
        {"opening the shift while none is open",
         employeeWith("cashier", {F::openShift}),
         false,
         false,
         {"/dashboard", "/payment-methods", "/customers", "/shift", "/employee-selection"}},
        {"opening the shift while one is open", employeeWith("cashier", {F::openShift}), false, true, bare},
        {"closing the shift while one is open",
         employeeWith("cashier", {F::closeShift}),
         false,
         true,
         {"/dashboard", "/payment-methods", "/customers", "/shift", "/employee-selection"}},
        {"settings access opens sync and settings", employeeWith("cashier", {F::accessSettings}), false,
         false,
         QStringList{"/dashboard", "/payment-methods", "/customers"} + settings +
             QStringList{"/employee-selection"}},
        {"a manager sees everything", employeeWith(" Manager ", {}), true, true, everything},
        {"an inactive owner sees nothing more", employeeWith("owner", {}, false), true, false, bare},
    };
    for (const Case& c : cases) {
        QWidget screen;
        WidgetLanguage::apply(&screen, QStringLiteral("en"));
        QStringList targets;
        for (const SidebarEntrySpec& spec : defaultSidebarEntries(
                 AppRouter::router(), &screen, {c.employee, c.tracksInventory, c.shiftOpen}))
            targets << spec.location;
        EXPECT_EQ(targets, c.targets) << c.why;
    }

    // The rail on screen lists the same, the sign-out as its footer, and follows a change of employee
    // and of the shift.
    KitWindow app;
    app.shell->setSignedIn(true);
    PosScaffold* frame = app.go(QStringLiteral("/dashboard"));
    ASSERT_TRUE(frame->sidebarBeside());
    EXPECT_EQ(visibleTargets(frame->sidebar()), bare);
    ASSERT_NE(frame->sidebar()->footer(), nullptr);
    EXPECT_EQ(frame->sidebar()->footer()->property("tposTarget").toString(), "/employee-selection");
    app.shell->setActiveEmployee(employeeWith("cashier", {F::accessSettings, F::closeShift}));
    settle();
    ASSERT_TRUE(frame->sidebarBeside());
    const QStringList shiftClosed = QStringList{"/dashboard", "/payment-methods", "/customers"} + settings +
                                    QStringList{"/employee-selection"};
    EXPECT_EQ(visibleTargets(frame->sidebar()), shiftClosed);
    app.shell->setShiftOpen(true);
    settle();
    ASSERT_TRUE(frame->sidebarBeside());
    const QStringList shiftOpen = QStringList{"/dashboard", "/payment-methods", "/customers", "/shift"} +
                                  settings + QStringList{"/employee-selection"};
    EXPECT_EQ(visibleTargets(frame->sidebar()), shiftOpen);
}

// The invoice list needs refunds or voids: an employee without them is not offered an entry that
// would only lead to the refusal page.
TEST(PosScaffoldUi, TheInvoicesEntryOnlyForWhomTheListOpens) {
    using F = EmployeeFlag;
    KitWindow app;
    app.shell->setSignedIn(true);
    app.shell->setActiveEmployee(employeeWith("cashier", {F::sell}));
    PosScaffold* frame = app.go(QStringLiteral("/dashboard"));
    ASSERT_TRUE(frame->sidebarBeside());
    EXPECT_FALSE(visibleTargets(frame->sidebar()).contains("/invoices?source=sidebar"));
    for (F flag : {F::refund, F::voidOrders}) {
        app.shell->setActiveEmployee(employeeWith("cashier", {F::sell, flag}));
        settle();
        ASSERT_TRUE(frame->sidebarBeside());
        EXPECT_TRUE(visibleTargets(frame->sidebar()).contains("/invoices?source=sidebar"));
    }
}

TEST(PosScaffoldUi, ActiveEntryAndNavigation) {
    KitWindow app;
    app.shell->setSignedIn(true);
    app.shell->setActiveEmployee(employeeWith("manager", {}));
    const auto active = [&app] {
        QStringList routes;
        for (SidebarNavButton* button : app.frame()->sidebar()->navButtons())
            if (button->isActive()) routes << button->route();
        return routes;
    };
    app.go(QStringLiteral("/invoices/17"));
    EXPECT_EQ(active(), QStringList{"/invoices"}) << "invoices stays active under /invoices";
    app.go(QStringLiteral("/settings/printers"));
    EXPECT_EQ(active(), QStringList{"/settings/printers"}) << "settings is active only on /settings itself";
    app.go(QStringLiteral("/pos"));
    EXPECT_EQ(active(), QStringList{"/pos"});

    for (SidebarNavButton* button : app.frame()->sidebar()->navButtons()) {
        if (button->route() == "/customers") {
            button->click();
            break;
        }
    }
    settle();
    EXPECT_EQ(app.router->location(), "/customers") << "an entry replaces the location";
}

TEST(PosScaffoldUi, DrawerOpensFromTheLeadingEdgeAndClosesOnNavigation) {
    for (const char* language : {"ar", "en"}) {
        KitWindow app(language, 759);
        app.shell->setSignedIn(true);
        app.shell->sidebar().setCollapsed(true);
        PosScaffold* frame = app.go(QStringLiteral("/dashboard"));
        ASSERT_TRUE(frame->drawerMode());
        frame->menuButton()->click();
        settle();
        EXPECT_FALSE(app.shell->sidebar().collapsed()) << "the menu expands the shared state first";
        OverlayPanel* drawer = app.overlay()->topPanel();
        ASSERT_NE(drawer, nullptr);
        EXPECT_EQ(drawer->kind(), OverlayPanel::Kind::drawer);
        EXPECT_EQ(drawer->width(), 252);
        const bool arabic = QString(language) == "ar";
        EXPECT_EQ(drawer->x(), arabic ? 759 - 252 : 0) << "leading edge in " << language;
        EXPECT_TRUE(OverlayHost::isModalOpen(frame));
        auto* rail = drawer->findChild<PosSidebar*>();
        ASSERT_NE(rail, nullptr);
        EXPECT_FALSE(rail->isCompact()) << "never forced compact inside the drawer";

        // A tap outside closes it without navigating.
        QTest::mouseClick(drawer->barrier(), Qt::LeftButton, {}, QPoint(arabic ? 20 : 700, 300));
        settle();
        EXPECT_EQ(app.overlay()->topPanel(), nullptr);
        EXPECT_EQ(app.router->location(), "/dashboard");

        frame->menuButton()->click();
        settle();
        drawer = app.overlay()->topPanel();
        ASSERT_NE(drawer, nullptr);
        for (SidebarNavButton* button : drawer->findChild<PosSidebar*>()->navButtons()) {
            if (button->route() == "/customers") {
                button->click();
                break;
            }
        }
        settle();
        EXPECT_EQ(app.overlay()->topPanel(), nullptr) << "the drawer closes before navigating";
        EXPECT_EQ(app.router->location(), "/customers");
    }
}

TEST(PosScaffoldUi, CollapsedStateIsSharedByEveryPage) {
    KitWindow app;
    app.shell->setSignedIn(true);
    PosScaffold* frame = app.go(QStringLiteral("/dashboard"));
    PosSidebar* rail = frame->sidebar();
    ASSERT_NE(rail, nullptr);
    EXPECT_FALSE(rail->isCompact());
    rail->headerButton()->click();
    EXPECT_TRUE(app.shell->sidebar().collapsed());
    EXPECT_TRUE(waitUntil([&] { return rail->width() == PosSidebar::collapsedWidth; }));
    EXPECT_TRUE(rail->isCompact());
    for (SidebarNavButton* button : rail->navButtons())
        EXPECT_TRUE(button->isCompact());

    frame = app.go(QStringLiteral("/shift"));
    EXPECT_EQ(frame->sidebar()->width(), PosSidebar::collapsedWidth) << "the next page starts collapsed";
    frame->sidebar()->headerButton()->click();
    EXPECT_TRUE(waitUntil([&] { return frame->sidebar()->width() == PosSidebar::expandedWidth; }));
    EXPECT_FALSE(frame->sidebar()->isCompact());
}

TEST(PosScaffoldUi, ConnectivityDotFollowsTheMonitor) {
    KitWindow app;
    frameOptions().topbar = true;
    PosScaffold* frame = app.go(QStringLiteral("/sync"));
    auto* bar = qobject_cast<PosTopbar*>(frame->header());
    ASSERT_NE(bar, nullptr);
    EXPECT_FALSE(bar->connectivityDot()->isOnline()) << "offline until a value says otherwise";
    EXPECT_EQ(bar->connectivityDot()->color(), QColor::fromRgba(0xFFFF9500));
    EXPECT_EQ(bar->connectivityDot()->toolTip(), "Offline");
    app.shell->setOnline(true);
    EXPECT_TRUE(bar->connectivityDot()->isOnline());
    EXPECT_EQ(bar->connectivityDot()->color(), QColor::fromRgba(0xFF34C759));
    EXPECT_EQ(bar->connectivityDot()->toolTip(), "Online");
}

// The side bar's header reads in the interface language: no Arabic letter in English, Arabic in Arabic.
TEST(PosScaffoldUi, SidebarHeaderFollowsTheLanguage) {
    const QRegularExpression arabicLetter(QStringLiteral("[\\x{0600}-\\x{06FF}]"));
    for (const char* language : {"en", "ar"}) {
        KitWindow app(language);
        app.shell->setSignedIn(true);
        PosScaffold* frame = app.go(QStringLiteral("/dashboard"));
        ASSERT_NE(frame, nullptr);
        ASSERT_TRUE(frame->sidebarBeside());
        QStringList texts;
        for (QLabel* label : frame->sidebar()->findChildren<QLabel*>())
            if (!label->text().isEmpty()) texts << label->text();
        ASSERT_FALSE(texts.isEmpty());
        for (const QString& text : texts) {
            if (QLatin1String(language) == QLatin1String("en"))
                EXPECT_FALSE(text.contains(arabicLetter)) << text.toStdString();
        }
        if (QLatin1String(language) == QLatin1String("ar"))
            EXPECT_TRUE(texts.join(' ').contains(arabicLetter));
    }
}
