#include "features/dashboard/presentation/pos_dashboard_page.h"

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
        {"an admin without flags may still change the shift", "admin", {}, {"DashboardShift"}},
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
        ASSERT_TRUE(
            waitUntil([&] { return shown<QWidget>(QStringLiteral("DashboardQuickActions")) != nullptr; }));
        EXPECT_EQ(offeredActions(), c.offered) << c.why;
    }
}

// "Printers" opens the printers page, not the general settings.
TEST_F(DashboardUi, PrintersOpensThePrintersPage) {
    open(QStringLiteral("/dashboard"), manager, "ar");
    ASSERT_NE(pageShown<PosDashboardPage>(), nullptr);
    ASSERT_TRUE(
        waitUntil([&] { return shown<QPushButton>(QStringLiteral("DashboardPrinters")) != nullptr; }));
    shown<QPushButton>(QStringLiteral("DashboardPrinters"))->click();
    EXPECT_TRUE(reaches("/settings/printers")) << location().toStdString();
    EXPECT_NE(pageShown<PrinterSettingsPreviewPage>(), nullptr);
}
