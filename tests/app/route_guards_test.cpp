#include "app/route_guards.h"
#include "app/tarvelo_pos_app.h"
#include "core/offline/memory_offline_store.h"
#include "features/staff/application/employee_session_controller.h"
#include "shared/ui/router/router_view.h"
#include "support/async_test.h"
#include "support/root_view_support.h"

#include <QLabel>
#include <gtest/gtest.h>

using namespace tpos;

namespace {
PageBuilder named(const QString& name, int* built = nullptr) {
    return [name, built](const RouteMatch&, QWidget* parent) -> QWidget* {
        if (built) ++*built;
        auto* page = new QLabel(name, parent);
        page->setObjectName(name);
        return page;
    };
}

// A root view whose active employee the test sets, with a router of the test's own rows inside it.
struct GuardFixture {
    GuardFixture() {
        backoffice.listen(0);
        pointAtBackoffice(container, backoffice);
        disableUpdateChecks(container);
        auto store = std::make_shared<MemoryOfflineStore>();
        employees = std::make_shared<EmployeeSessionController>(
            store, std::make_shared<EmployeeLocalRepository>(store));
        container.overrideWith(activeEmployeeProvider, employees);
        root = std::make_unique<TarveloPosApp>(container);
    }
    void activate(const char* record) { await(employees->activate(Employee::fromJson(Json::parse(record)))); }

    TestBackoffice backoffice;
    ProviderContainer container;
    std::shared_ptr<EmployeeSessionController> employees;
    std::unique_ptr<TarveloPosApp> root;
};

GateDecision::Kind shownKind(const RouterView& router) {
    auto* gate = qobject_cast<AccessGate*>(router.currentPage());
    return gate ? gate->shownKind() : GateDecision::Kind::show;
}
} // namespace

TEST(RouteGuardsUi, APermissionRefusalStopsBeforeTheInnerGates) {
    // "/pos/retail" for an employee without `sell`: the shift check inside is never asked.
    GuardFixture app;
    int shiftChecks = 0;
    int pagesBuilt = 0;
    const PageBuilder retail = named("retail", &pagesBuilt);
    const RouteTable table({RouteDefinition::page(
        "/pos/retail", [&shiftChecks, retail](const RouteMatch& match, QWidget* parent) -> QWidget* {
            PageFactory shiftGate = [&shiftChecks, retail, match](QWidget* p) -> QWidget* {
                return new AccessGate(
                    [&shiftChecks] {
                        ++shiftChecks;
                        return GateDecision::show();
                    },
                    [retail, match](QWidget* inner) { return retail(match, inner); }, p);
            };
            return RouteGuards::requirePermission(EmployeePermission::sell, shiftGate, parent);
        })});
    RouterView router(table, app.root.get());
    router.setTransitionsEnabled(false);
    app.activate(R"({"id":3,"name":"Waiter","role":"waiter"})");
    router.go("/pos/retail");
    EXPECT_EQ(shownKind(router), GateDecision::Kind::denied);
    EXPECT_EQ(shiftChecks, 0);
    EXPECT_EQ(pagesBuilt, 0);

    app.activate(R"({"id":4,"name":"Cashier","role":"cashier"})");
    EXPECT_EQ(shownKind(router), GateDecision::Kind::show);
    EXPECT_EQ(shiftChecks, 1);
    EXPECT_EQ(pagesBuilt, 1);
}
