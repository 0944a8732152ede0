#include "app/app_router.h"
#include "app/route_gates.h"
#include "app/route_guards.h"
#include "app/tarvelo_pos_app.h"
#include "core/localization/locale_notifier.h"
#include "features/register/data/pos_bootstrap_repository.h"
#include "features/sync/application/periodic_sync_controller.h"
#include "shared/ui/router/router_view.h"
#include "support/root_view_support.h"
#include "support/sync_fixture.h"
#include "support/text_icons.h"

#include <QAbstractButton>
#include <QLabel>
#include <gtest/gtest.h>
#include <sstream>

using namespace tpos;

namespace {

// The register context and the shift as a test sets them.
class SettableContext : public PosBootstrapController {
public:
    using PosBootstrapController::PosBootstrapController;
    using PosBootstrapController::setState;
};

class SettableShift : public ShiftStatusController {
public:
    using ShiftStatusController::setState;
    using ShiftStatusController::ShiftStatusController;
};

PageBuilder stub(const QString& name) {
    return [name](const RouteMatch&, QWidget* parent) -> QWidget* {
        auto* page = new QLabel(name, parent);
        page->setObjectName(QStringLiteral("Stub"));
        return page;
    };
}

PosBootstrap contextRecord(bool valid, bool requireShift) {
    Json record = Json::parse(R"({"store":{"id":1,"name":"Demo"},"user":{"id":9},
        "device":{"id":"71","name":"Front till"},"register":{"id":"11","name":"REG-1"},
        "offline_settings":{"allow_offline_sales":true}})");
    record["offline_settings"]["require_shift"] = requireShift;
    if (!valid) record["device"] = Json::object();
    return PosBootstrap::fromJson(record);
}

ShiftState shiftState(bool open) {
    ShiftState state;
    if (!open) return state;
    state.shiftId = QStringLiteral("42");
    state.openedAt = UtcTime::fromMillis(1'700'000'000'000);
    return state;
}

} // namespace

// The program's access table over the real gates: for each route and each state of the register
// context, the employee, the permission and the shift, where the person ends up.
class RouteGatesUi : public SyncFixture {
protected:
    void SetUp() override {
        SyncFixture::SetUp();
        connectivity->setConnected(false); // the periodic synchronisation's steps send nothing
        disableUpdateChecks(container);
        // The root view's own start-up (splash, sign-in) runs on a store and client of its own.
        container.overrideWith<OfflineStore>(offlineStoreProvider, std::make_shared<MemoryOfflineStore>());
        container.overrideWith(apiClientProvider,
                               std::shared_ptr<ApiClient>(makeClient(backoffice->baseUrl())));
        employees = std::make_shared<EmployeeSessionController>(
            store, std::make_shared<EmployeeLocalRepository>(store));
        registerContext = std::make_shared<SettableContext>(
            std::make_shared<PosBootstrapRepository>(api, store, queue, clock), clock);
        currentShift =
            std::make_shared<SettableShift>(api, store, queue, ShiftStatusController::Context{}, clock);
        periodic = std::make_shared<PeriodicSyncController>(
            PeriodicSyncController::Collaborators{sync, api, registerContext}, std::chrono::hours(1));
        container.overrideWith(activeEmployeeProvider, employees);
        container.overrideWith<PosBootstrapController>(posBootstrapControllerProvider, registerContext);
        container.overrideWith<ShiftStatusController>(shiftStatusControllerProvider, currentShift);
        container.overrideWith(periodicSyncControllerProvider, periodic);
        root = std::make_unique<TarveloPosApp>(container);
        settleUi();

        // The program's records, each page a stub inside the gates its record names.
        std::vector<RouteDefinition> rows = AppRouter::records();
        for (RouteDefinition& row : rows) {
            if (row.kind != RouteKind::redirect) row.build = stub(row.pattern);
        }
        RouteGuards::guardRoutes(rows);
        table = std::make_unique<RouteTable>(std::move(rows));
        router = new RouterView(*table, root.get());
        router->setTransitionsEnabled(false);
    }
    void TearDown() override {
        delete router;
        root.reset();
        settleUi();
    }

    void setEmployee(const char* record) {
        if (record) {
            await(employees->activate(Employee::fromJson(Json::parse(record))));
        } else {
            await(employees->clear());
        }
    }
    // Goes to `location` and lets every gate act; the location the person ends up at.
    QString land(const QString& location) {
        router->go(location);
        for (int i = 0; i < 6; ++i)
            settleUi();
        return router->location();
    }
    // The stub page of the route is what shows.
    bool pageShown() const {
        return !router->currentPage()->findChildren<QLabel*>(QStringLiteral("Stub")).isEmpty() ||
               router->currentPage()->objectName() == QLatin1String("Stub");
    }

    ProviderContainer container;
    std::shared_ptr<EmployeeSessionController> employees;
    std::shared_ptr<SettableContext> registerContext;
    std::shared_ptr<SettableShift> currentShift;
    std::shared_ptr<PeriodicSyncController> periodic;
    std::unique_ptr<TarveloPosApp> root;
    std::unique_ptr<RouteTable> table;
    RouterView* router = nullptr;
};

TEST_F(RouteGatesUi, EveryRouteLandsWhereItsRulesSay) {
    const char* everything =
        R"({"id":1,"name":"All","role":"cashier","can_sell":true,"can_give_discounts":true,"can_refund":true,
            "can_open_shift":true,"can_close_shift":true,"can_manage_inventory":true,"can_access_settings":true})";
    const char* nothing =
        R"({"id":2,"name":"Nobody","role":"cashier","can_sell":false,"can_give_discounts":false,
        "can_refund":false,"can_void_orders":false,"can_open_shift":false,"can_close_shift":false,
        "can_manage_inventory":false,"can_access_settings":false})";
    struct Case {
        const char* location;
        bool contextValid;
        const char* employee; // none: nobody active
        bool requireShift;
        bool shiftOpen;
        const char* lands;
        bool pageShown; // the page of the location landed at, rather than a refusal
    };
    const Case cases[] = {
        // The register context comes first, with the route's own path (its query dropped) to return to.
        {"/pos", false, everything, false, false, "/register?returnTo=%2Fpos", true},
        {"/pos/retail", false, nullptr, true, false, "/register?returnTo=%2Fpos%2Fretail", true},
        {"/shift/details/42", false, everything, false, false, "/register?returnTo=%2Fshift%2Fdetails%2F42",
         true},
        {"/employees/manage?source=selection", false, everything, false, false,
         "/register?returnTo=%2Femployees%2Fmanage", true},
        {"/dashboard", false, nullptr, false, false, "/register?returnTo=%2Fdashboard", true},
        {"/sync", false, everything, false, false, "/register?returnTo=%2Fsync", true},
        // Routes without the context rule need only the employee.
        // (and the staff selection itself needs the register first)
        {"/settings", false, nullptr, false, false, "/register?returnTo=%2Femployee-selection", true},
        {"/inventory-jard", true, nullptr, false, false, "/employee-selection", true},
        {"/settings/printers", false, everything, false, false, "/settings/printers", true},
        {"/employees/manage", true, nullptr, false, false, "/employees/manage", true},
        // Then the employee.
        {"/pos", true, nullptr, false, false, "/employee-selection", true},
        {"/pos/restaurant", true, nullptr, true, true, "/employee-selection", true},
        {"/invoices", true, nullptr, false, false, "/employee-selection", true},
        {"/shift", true, nullptr, false, false, "/employee-selection", true},
        {"/customers", true, nullptr, false, false, "/employee-selection", true},
        // Then the permission: the page stays, refused.
        {"/pos", true, nothing, false, false, "/pos", false},
        {"/pos/retail", true, nothing, true, false, "/pos/retail", false},
        {"/coupons/redeem", true, nothing, false, false, "/coupons/redeem", false},
        {"/invoices", true, nothing, false, false, "/invoices", false},
        {"/inventory-jard", true, nothing, false, false, "/inventory-jard", false},
        {"/sync", true, nothing, false, false, "/sync", false},
        {"/settings/payment-devices", true, nothing, false, false, "/settings/payment-devices", false},
        {"/shift", true, nothing, false, false, "/shift", false},
        {"/shift", true, nothing, false, true, "/shift", false},
        {"/dashboard", true, nothing, false, false, "/dashboard", true},
        {"/payment-methods", true, nothing, false, false, "/payment-methods", true},
        {"/shift/details/7", true, nothing, false, false, "/shift/details/7", true},
        // Then the shift, on the two selling routes only, and only where the register requires one.
        {"/pos/restaurant", true, everything, true, false, "/shift?returnTo=%2Fpos%2Frestaurant", true},
        {"/pos/retail", true, everything, true, false, "/shift?returnTo=%2Fpos%2Fretail", true},
        {"/pos/retail", true, everything, true, true, "/pos/retail", true},
        {"/pos/retail", true, everything, false, false, "/pos/retail", true},
        {"/pos", true, everything, true, false, "/pos", true},
        {"/cart", true, everything, true, false, "/cart", true},
        {"/receipt", true, everything, true, false, "/receipt", true},
        {"/shift", true, everything, true, false, "/shift", true},
        // Routes without rules.
        {"/register?returnTo=%2Fpos", false, nullptr, true, false, "/register?returnTo=%2Fpos", true},
        {"/employee-selection", true, nullptr, false, false, "/employee-selection", true},
        {"/employee-selection", false, nullptr, false, false, "/register?returnTo=%2Femployee-selection",
         true},
    };
    for (const Case& c : cases) {
        registerContext->setState(PosBootstrapState::data(contextRecord(c.contextValid, c.requireShift)));
        currentShift->setState(shiftState(c.shiftOpen));
        setEmployee(c.employee);
        std::ostringstream why;
        why << c.location << " context valid " << c.contextValid << ", employee "
            << (c.employee == everything ? "with every permission"
                : c.employee             ? "without permissions"
                                         : "none")
            << ", shift required " << c.requireShift << ", shift open " << c.shiftOpen;
        EXPECT_EQ(land(QString::fromLatin1(c.location)), QString::fromLatin1(c.lands)) << why.str();
        EXPECT_EQ(pageShown(), c.pageShown) << why.str();
    }
}

// A row that says nothing of its rules is refused to everyone, a manager included: a page added to
// the table without its gates must not be open to anyone who types its path.
TEST_F(RouteGatesUi, ARowWithoutRulesIsRefused) {
    registerContext->setState(PosBootstrapState::data(contextRecord(true, false)));
    setEmployee(R"({"id":1,"name":"Boss","role":"manager"})");
    std::vector<RouteDefinition> rows;
    rows.push_back(
        RouteDefinition::pageWithoutTransition(QStringLiteral("/reports"), stub(QStringLiteral("/reports"))));
    RouteGuards::guardRoutes(rows);
    delete router;
    table = std::make_unique<RouteTable>(std::move(rows));
    router = new RouterView(*table, root.get());
    router->setTransitionsEnabled(false);
    EXPECT_EQ(land(QStringLiteral("/reports")), "/reports");
    EXPECT_FALSE(pageShown()) << "the page of a row without rules never shows";
    auto* gate = qobject_cast<AccessGate*>(router->currentPage());
    ASSERT_NE(gate, nullptr);
    EXPECT_EQ(gate->shownKind(), GateDecision::Kind::denied);
}

// The side navigation offers a page exactly to whom its gates let in (once the register is set up):
// an entry never leads to a refusal, and a page a person may open is offered unless its entry is
// narrowed on purpose (the daily inventory to stock-keeping modes, the employee management to
// those who manage the staff).
TEST_F(RouteGatesUi, TheSideNavigationOffersWhatTheGatesLetIn) {
    registerContext->setState(PosBootstrapState::data(contextRecord(true, false)));
    const char* staff[] = {
        R"({"id":1,"name":"Nobody","role":"waiter"})",
        R"({"id":2,"name":"Seller","role":"cashier"})",
        R"({"id":3,"name":"Voids","role":"waiter","can_void_orders":true})",
        R"({"id":4,"name":"Refunds","role":"waiter","can_refund":true})",
        R"({"id":5,"name":"Discounts","role":"waiter","can_give_discounts":true})",
        R"({"id":6,"name":"Opens","role":"waiter","can_open_shift":true})",
        R"({"id":7,"name":"Closes","role":"waiter","can_close_shift":true})",
        R"({"id":8,"name":"Stock","role":"waiter","can_manage_inventory":true})",
        R"({"id":9,"name":"Staff","role":"waiter","can_manage_employees":true})",
        R"({"id":10,"name":"Settings","role":"waiter","can_access_settings":true})",
        R"({"id":11,"name":"Boss","role":"manager"})",
        R"({"id":12,"name":"Admin","role":"admin"})",
        R"({"id":13,"name":"Gone","role":"owner","is_active":false})",
    };
    int entries = 0;
    for (const RouteDefinition& route : table->routes()) {
        if (!route.sideEntry) continue;
        ++entries;
        for (const char* record : staff) {
            for (const bool shiftOpen : {false, true}) {
                currentShift->setState(shiftState(shiftOpen));
                setEmployee(record);
                // What the side navigation sees: the active employee as the session holds it.
                const bool offered = route.offeredTo({employees->current(), true, shiftOpen});
                const bool narrowed =
                    route.sideEntry->alsoNeeds.has_value() || route.sideEntry->stockKeepingOnly;
                const QString location = route.entryLocation();
                const bool opens = land(location) == location && pageShown();
                const std::string why =
                    location.toStdString() + " for " + record + (shiftOpen ? ", shift open" : "");
                if (offered) EXPECT_TRUE(opens) << why << ": offered but refused";
                if (opens && !narrowed) EXPECT_TRUE(offered) << why << ": opens but not offered";
            }
        }
    }
    EXPECT_GT(entries, 0);
}

TEST_F(RouteGatesUi, TheShiftPermissionFollowsTheShiftAndTheRole) {
    container.read(localeStateProvider)->setLocale(QLocale(QStringLiteral("en")));
    registerContext->setState(PosBootstrapState::data(contextRecord(true, false)));
    struct Case {
        const char* employee;
        bool shiftOpen;
        bool allowed;
        const char* lockText;
    };
    const Case cases[] = {
        {R"({"id":1,"role":"cashier","can_open_shift":true,"can_close_shift":false})", false, true, nullptr},
        {R"({"id":1,"role":"cashier","can_open_shift":true,"can_close_shift":false})", true, false,
         "This employee cannot close the shift."},
        {R"({"id":1,"role":"cashier","can_open_shift":false,"can_close_shift":true})", false, false,
         "This employee cannot open the shift."},
        {R"({"id":1,"role":"Manager ","can_open_shift":false,"can_close_shift":false})", false, true,
         nullptr},
        {R"({"id":1,"role":"admin","can_open_shift":false,"can_close_shift":false})", true, true, nullptr},
    };
    for (const Case& c : cases) {
        currentShift->setState(shiftState(c.shiftOpen));
        setEmployee(c.employee);
        ASSERT_EQ(land("/shift"), "/shift");
        const QLabel* text = router->currentPage()->findChild<QLabel*>(QStringLiteral("ShiftPermissionText"));
        EXPECT_EQ(text == nullptr, c.allowed) << c.employee;
        if (text) EXPECT_EQ(text->text(), QString::fromLatin1(c.lockText)) << c.employee;
        EXPECT_EQ(tpos::testing::textIcons(router->currentPage()), QStringList())
            << "the lock is a kit glyph";
    }
    currentShift->setState(shiftState(false));
    setEmployee(R"({"id":1,"role":"cashier","can_open_shift":true,"can_close_shift":false})");
    ASSERT_EQ(land("/shift"), "/shift");
    ASSERT_EQ(router->currentPage()->findChild<QLabel*>(QStringLiteral("ShiftPermissionText")), nullptr);
    currentShift->setState(shiftState(true));
    settleUi();
    auto* back = router->currentPage()->findChild<QAbstractButton*>(QStringLiteral("ShiftPermissionBack"));
    ASSERT_NE(back, nullptr) << "the shift opened elsewhere: the lock card replaces the page at once";
    back->click();
    settleUi();
    EXPECT_EQ(router->location(), "/dashboard");
}

TEST_F(RouteGatesUi, PeriodicSynchronisationRunsExactlyWhileASellingPageShows) {
    registerContext->setState(PosBootstrapState::data(contextRecord(true, true)));
    currentShift->setState(shiftState(true));
    setEmployee(R"({"id":1,"name":"All","role":"cashier","can_sell":true})");
    EXPECT_FALSE(periodic->isActive());
    land("/pos/restaurant");
    EXPECT_TRUE(periodic->isActive()) << "the selling page shows";
    land("/pos/retail");
    EXPECT_TRUE(periodic->isActive()) << "from one selling page to the other";
    land("/dashboard");
    EXPECT_FALSE(periodic->isActive()) << "left for another page";
    land("/pos");
    EXPECT_FALSE(periodic->isActive()) << "the entry page is not a selling page";

    land("/pos/retail");
    ASSERT_TRUE(periodic->isActive());
    currentShift->setState(shiftState(false));
    settleUi();
    EXPECT_FALSE(periodic->isActive()) << "the shift closed on a register that requires one";
    EXPECT_EQ(land(router->location()), "/shift?returnTo=%2Fpos%2Fretail");

    registerContext->setState(PosBootstrapState::data(contextRecord(true, false)));
    land("/pos/retail");
    ASSERT_TRUE(periodic->isActive()) << "no shift needed here";
    registerContext->setState(PosBootstrapState::loading());
    settleUi();
    EXPECT_FALSE(periodic->isActive()) << "the context reloading";
    registerContext->setState(PosBootstrapState::data(contextRecord(true, false)));
    settleUi();
    EXPECT_TRUE(periodic->isActive());
    setEmployee(nullptr);
    settleUi();
    EXPECT_FALSE(periodic->isActive()) << "the employee cleared";
}

TEST_F(RouteGatesUi, TheSetUpDisplayGoesToTheSameLocation) {
    registerContext->setState(PosBootstrapState::data(contextRecord(false, false)));
    setEmployee(nullptr);
    router->go("/pos/retail");
    // Before the frame: the reason and the way to the set-up.
    auto* button = router->currentPage()->findChild<QAbstractButton*>(QStringLiteral("RegisterSetupButton"));
    ASSERT_NE(button, nullptr);
    const QLabel* message = router->currentPage()->findChild<QLabel*>(QStringLiteral("AppErrorMessage"));
    ASSERT_NE(message, nullptr);
    EXPECT_FALSE(message->text().isEmpty());
    button->click();
    EXPECT_EQ(router->location(), "/register?returnTo=%2Fpos%2Fretail");
}
