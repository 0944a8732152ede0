#pragma once

#include "features/auth/data/auth_repository.h"
#include "features/auth/presentation/staff/employee_selection_page.h"
#include "features/settings/presentation/printer_dialog.h"
#include "features/settings/presentation/printer_settings_page.h"
#include "features/settings/presentation/printer_settings_preview_page.h"
#include "features/settings/presentation/settings_page.h"
#include "features/staff/application/employee_session_controller.h"
#include "shared/ui/widgets/app_dialog.h"
#include "shared/ui/widgets/app_toast.h"
#include "support/terminal_fixture.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

// The program on the demo store of the test back-office, the manager signed in, for the settings
// and printer screens.
class SettingsTerminal : public TerminalFixture {
protected:
    void SetUp() override {
        TerminalFixture::SetUp();
        tpos::AppToast::dismissCurrent();
    }

    // Starts in `language` at the staff selection and enters the manager's PIN: the dashboard.
    void openAsManager(const char* language = "en",
                       const std::function<void(tpos::ProviderContainer&)>& before = {}) {
        signInOnAnEarlierRun();
        start({}, [language, before](tpos::ProviderContainer& providers) {
            providers.read(tpos::localeStateProvider)->setLocale(QLocale(QString::fromLatin1(language)));
            if (before) before(providers);
        });
        ASSERT_TRUE(reaches("/employee-selection"));
        openAsManagerAgain();
    }
    // From the staff selection: the manager's card and PIN.
    void openAsManagerAgain() {
        QPushButton* manager = nullptr;
        ASSERT_TRUE(waitUntil(
            [&] {
                for (QPushButton* card :
                     terminal->root->findChildren<QPushButton*>(QStringLiteral("EmployeeCard")))
                    if (card->property("employeeId").toString() == QLatin1String("51") && card->isVisible())
                        manager = card;
                return manager != nullptr;
            },
            15000));
        manager->click();
        auto* sheet = terminal->root->findChild<tpos::PinSheet*>();
        ASSERT_NE(sheet, nullptr);
        for (QChar digit : QStringLiteral("4321"))
            sheet->typeDigit(digit);
        sheet->findChild<QAbstractButton*>(QStringLiteral("PinSheetEnter"))->click();
        ASSERT_TRUE(reaches("/dashboard"));
    }
    void go(const QString& location) { terminal->root->router()->go(location); }

    // The shown page of a kind, once it is there.
    template <typename Page> Page* shown() {
        Page* found = nullptr;
        waitUntil(
            [&] {
                for (Page* page : terminal->root->findChildren<Page*>())
                    if (page->isVisible()) found = page;
                return found != nullptr;
            },
            15000);
        return found;
    }
    tpos::SettingsPage* settings() { return shown<tpos::SettingsPage>(); }
    tpos::PrinterSettingsPage* printerSettings() { return shown<tpos::PrinterSettingsPage>(); }

    // A control of the shown pages and overlays by name, once it is visible and enabled.
    template <typename Widget = QAbstractButton>
    Widget* control(const QString& name, const std::function<bool(Widget*)>& match = {}) {
        Widget* found = nullptr;
        waitUntil(
            [&] {
                for (Widget* widget : terminal->root->findChildren<Widget*>(name))
                    if (widget->isVisible() && widget->isEnabled() && (!match || match(widget)))
                        found = widget;
                return found != nullptr;
            },
            15000);
        return found;
    }
    void click(const QString& name) {
        QAbstractButton* button = control(name);
        ASSERT_NE(button, nullptr) << name.toStdString();
        button->click();
    }

    // The confirmation dialog's message once it is open; then answers it.
    QString confirmationText() {
        tpos::AppDialog* dialog = nullptr;
        waitUntil(
            [&] {
                dialog = terminal->root->findChild<tpos::AppDialog*>(QStringLiteral("AppConfirmDialog"));
                return dialog != nullptr && dialog->isVisible();
            },
            15000);
        if (!dialog) return {};
        QStringList texts;
        for (QLabel* label : dialog->findChildren<QLabel*>())
            if (label->objectName() != QLatin1String("AppDialogTitle") && !label->text().isEmpty())
                texts << label->text();
        return texts.join(QLatin1Char('\n'));
    }
    void answer(bool yes) {
        click(yes ? QStringLiteral("ConfirmDialogConfirm") : QStringLiteral("ConfirmDialogCancel"));
        ASSERT_TRUE(waitUntil([&] {
            return !terminal->root->findChild<tpos::AppDialog*>(QStringLiteral("AppConfirmDialog"));
        }));
    }

    // The next message bar with this text shows, and its tone.
    std::optional<tpos::ToastKind> barSaying(const QString& text, int timeoutMs = 60000) {
        waitUntil(
            [&] {
                auto* bar = tpos::AppToast::current();
                return bar && bar->message() == text;
            },
            timeoutMs);
        auto* bar = tpos::AppToast::current();
        if (!bar || bar->message() != text) return std::nullopt;
        return bar->kind();
    }
    QString barText() const {
        auto* bar = tpos::AppToast::current();
        return bar ? bar->message() : QString();
    }
};
