#include "features/dashboard/presentation/pos_dashboard_page.h"

#include "core/money/fils_arithmetic.h"
#include "features/invoices/data/pos_invoice_local_repository.h"
#include "features/settings/presentation/printer_settings_preview_page.h"
#include "shared/ui/widgets/bidi_text.h"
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
    QStringList metricValues() const {
        QStringList values;
        for (QLabel* value : terminal->root->findChildren<QLabel*>(QStringLiteral("DashboardMetricValue"))) {
            if (value->isVisible()) values << value->text();
        }
        return values;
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

// The shift's figures as the manager reads them: cash is what was paid as "cash", "KNET / Card" what
// was paid as "knet", and as "card" or "other", each invoice's share of what it kept after refunds.
// A method of the store's own counts in the shift's sales alone, whatever its record in the register
// context holds (the cash flag, a "kind" the back-office does not send), and so does the code older
// sales stored for KNET.
TEST_F(DashboardUi, CashAndKnetAndCardCountTheirOwnCodesOnly) {
    backoffice->state().paymentMethods.push_back(BackofficeJson::parse(
        R"({"id": 44, "code": "bank_card", "name_ar": "بطاقة البنك", "name_en": "Bank card", "kind": "card",
            "is_active": true})"));
    backoffice->state().paymentMethods.push_back(BackofficeJson::parse(
        R"({"id": 45, "code": "cash_usd", "name_ar": "دولار", "name_en": "Dollars", "is_cash": true,
            "is_active": true})"));
    const auto seed = [this](ProviderContainer&) {
        ShiftState open;
        open.shiftId = QStringLiteral("77");
        open.openedAt = UtcTime::parse(QStringLiteral("2026-12-14T08:00:00Z"));
        await(store->put(ShiftStatusController::currentCollection, ShiftStatusController::currentKey,
                         open.toJson()));
        PosInvoiceLocalRepository invoices(store);
        const auto sale = [&](const char* uuid, Fils total, Fils refunded,
                              std::initializer_list<std::pair<const char*, Fils>> lines) {
            PosInvoice invoice;
            invoice.localOfflineUuid = QString::fromLatin1(uuid);
            invoice.shiftId = QStringLiteral("77");
            invoice.status = refunded > 0 ? PosInvoiceStatus::partiallyRefunded : PosInvoiceStatus::paid;
            invoice.totalFils = total;
            invoice.refundedAmountFils = refunded;
            for (const auto& [method, amount] : lines) {
                PosPayment payment;
                payment.method = QString::fromLatin1(method);
                payment.amountFils = amount;
                invoice.payments.push_back(payment);
            }
            await(invoices.save(invoice));
        };
        sale("split", 10'000, 4'000, {{"cash", 6'000}, {"knet", 4'000}});
        sale("bank", 3'000, 0, {{"bank_card", 3'000}});
        sale("older", 2'000, 0, {{"knet_manual", 2'000}});
        sale("other", 1'000, 0, {{"other", 1'000}});
        sale("dollars", 500, 0, {{"cash_usd", 500}});
    };
    for (const char* language : {"en", "ar"}) {
        startAs(manager, language, seed);
        go(QStringLiteral("/dashboard"));
        ASSERT_NE(pageShown<PosDashboardPage>(), nullptr) << language;
        const QString lang = QString::fromLatin1(language);
        const auto money = [&](Fils fils) { return leftToRightIsland(FilsArithmetic::shownKwd(fils, lang)); };
        const QStringList expected{money(12'500), leftToRightIsland(QStringLiteral("5")), money(3'600),
                                   money(3'400)};
        EXPECT_TRUE(waitUntil([&] { return metricValues() == expected; }))
            << language << ": " << metricValues().join(" | ").toStdString();
    }
}
