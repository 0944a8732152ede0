#include "features/dashboard/presentation/pos_dashboard_page.h"

#include "app/route_gates.h"
#include "app/route_guards.h"
#include "features/dashboard/application/dashboard_quick_actions.h"
#include "features/settings/presentation/printer_settings_preview_page.h"
#include "support/back_office_page_fixture.h"

#include <QPushButton>

using namespace tpos;

// The dashboard's quick actions on the demo store: each leads to the page its label names, and an
// action the active employee may not use is not offered at all.
class DashboardUi : public BackOfficePageFixture {
protected:
    QStringList offeredActions() const {
        QStringList names;
        QWidget* card = shown<QWidget>(QStringLiteral("DashboardQuickActions"));
        if (!card) return {QStringLiteral("<no quick actions>")};
        for (QPushButton* button : card->findChildren<QPushButton*>()) {
            if (button->isVisible()) names << button->objectName();
        }
        return names;
    }
};

// The manager (every permission by role) gets all five; a cashier gets what their flags open, so
// no action leads to the refusal page: without `accessSettings` no synchronisation and no
// printers, without refund or void no invoice list, without the shift flag no shift page.
TEST_F(DashboardUi, QuickActionsAreOfferedOnlyToWhoMayUseThem) {
    struct Case {
        const char* why;
        QString role;
        QList<EmployeeFlag> flags;
        QStringList offered;
    };
    const QStringList all{"DashboardNewSale", "DashboardShift", "DashboardInvoices", "DashboardSyncNow",
                          "DashboardPrinters"};
    const Case cases[] = {
        {"manager", "manager", {}, all},
        {"selling only", "cashier", {EmployeeFlag::sell}, {"DashboardNewSale"}},
        {"the demo cashier",
         "cashier",
         {EmployeeFlag::sell, EmployeeFlag::openShift, EmployeeFlag::closeShift},
         {"DashboardNewSale", "DashboardShift"}},
        {"refunds and settings",
         "cashier",
         {EmployeeFlag::sell, EmployeeFlag::openShift, EmployeeFlag::refund, EmployeeFlag::accessSettings},
         all},
    };
    for (const Case& c : cases) {
        startAs(manager, "en");
        Employee employee;
        employee.id = QStringLiteral("60");
        employee.name = QStringLiteral("Test");
        employee.role = c.role;
        for (EmployeeFlag flag : c.flags)
            employee.permissions[static_cast<std::size_t>(flag)] = true;
        await(terminal->container.read(activeEmployeeProvider)->activate(employee));
        go(QStringLiteral("/dashboard"));
        ASSERT_NE(pageShown<PosDashboardPage>(), nullptr) << c.why;
        ASSERT_TRUE(waitUntil([&] { return shown<QWidget>(QStringLiteral("DashboardQuickActions")) != nullptr; }));
        EXPECT_EQ(offeredActions(), c.offered) << c.why;
    }
}

// "Printers" opens the printers page, not the general settings.
TEST_F(DashboardUi, PrintersOpensThePrintersPage) {
    open(QStringLiteral("/dashboard"), manager, "ar");
    ASSERT_NE(pageShown<PosDashboardPage>(), nullptr);
    ASSERT_TRUE(waitUntil([&] { return shown<QPushButton>(QStringLiteral("DashboardPrinters")) != nullptr; }));
    shown<QPushButton>(QStringLiteral("DashboardPrinters"))->click();
    EXPECT_TRUE(reaches("/settings/printers")) << location().toStdString();
    EXPECT_NE(pageShown<PrinterSettingsPreviewPage>(), nullptr);
}

// The offer follows the route table and the shift page's gate, for every kind of employee: an
// action is offered exactly when its page would open.
TEST(DashboardQuickActionsTest, OfferedExactlyWhereTheGatesOpen) {
    struct Kind {
        const char* why;
        QString role;
        QList<EmployeeFlag> flags;
        bool active;
    };
    const Kind kinds[] = {
        {"manager", "manager", {}, true},
        {"admin with no flags", "admin", {}, true},
        {"owner", "owner", {}, true},
        {"cashier, selling only", "cashier", {EmployeeFlag::sell}, true},
        {"cashier who closes shifts", "cashier", {EmployeeFlag::closeShift}, true},
        {"voids and settings", "cashier", {EmployeeFlag::voidOrders, EmployeeFlag::accessSettings}, true},
        {"inactive manager", "manager", {}, false},
    };
    const auto routeOpens = [](const Employee& employee, const char* path) {
        const RouteAccess access = RouteGuards::accessFor(QString::fromLatin1(path));
        return !access.permission || employeeHasPermission(employee, *access.permission);
    };
    for (const Kind& kind : kinds) {
        Employee employee;
        employee.id = QStringLiteral("60");
        employee.role = kind.role;
        employee.active = kind.active;
        for (EmployeeFlag flag : kind.flags)
            employee.permissions[static_cast<std::size_t>(flag)] = true;
        for (const bool open : {false, true}) {
            ShiftState shift;
            if (open) shift.shiftId = QStringLiteral("7");
            const DashboardQuickActions offered = DashboardQuickActions::offeredTo(employee, open);
            const std::string why = std::string(kind.why) + (open ? ", shift open" : ", shift closed");
            EXPECT_EQ(offered.newSale, routeOpens(employee, "/pos")) << why;
            EXPECT_EQ(offered.invoices, routeOpens(employee, "/invoices")) << why;
            EXPECT_EQ(offered.syncNow, routeOpens(employee, "/sync")) << why;
            EXPECT_EQ(offered.printers, routeOpens(employee, "/settings/printers")) << why;
            const GateDecision shiftGate = ShiftPermissionGate::decide(ActiveEmployeeState::data(employee), shift);
            EXPECT_EQ(offered.shift, shiftGate.kind == GateDecision::Kind::show) << why;
        }
    }
    EXPECT_EQ(DashboardQuickActions::offeredTo(std::nullopt, false), DashboardQuickActions{}) << "nobody active";
}
