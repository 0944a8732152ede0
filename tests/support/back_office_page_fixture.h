#pragma once

#include "features/staff/application/employee_session_controller.h"
#include "support/currency_signs.h"
#include "support/terminal_fixture.h"

#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <QTest>
#include <functional>

// The program on the demo store, linked to REG-1 on an earlier run, with an employee made active
// as the PIN sheet would and a back-office page opened by its path.
class BackOfficePageFixture : public tpos_terminal::TerminalFixture {
protected:
    static constexpr const char* manager = "51";
    static constexpr const char* cashier = "52";

    // Starts the program in `language` (after one earlier run that signed in), activates the
    // employee and goes to `path`. `before` runs on the services before the window opens.
    void open(const QString& path, const char* employeeId = manager, const char* language = "ar",
              const std::function<void(tpos::ProviderContainer&)>& before = {}) {
        startAs(employeeId, language, before);
        go(path);
    }
    void go(const QString& path) {
        terminal->root->router()->go(path);
        settleUi();
    }
    // The program started (see open) and the employee active, at the staff selection.
    void startAs(const char* employeeId = manager, const char* language = "ar",
                 const std::function<void(tpos::ProviderContainer&)>& before = {}) {
        using namespace tpos;
        if (!_signedIn) {
            signInOnAnEarlierRun();
            _signedIn = true;
        }
        start({}, [language, before](ProviderContainer& providers) {
            providers.read(localeStateProvider)->setLocale(QLocale(QString::fromLatin1(language)));
            if (before) before(providers);
        });
        ASSERT_TRUE(reaches("/employee-selection"));
        // The selection first clears whoever was active; the employee is made active after that.
        const std::shared_ptr<EmployeeSessionController> employees =
            terminal->container.read(activeEmployeeProvider);
        ASSERT_TRUE(waitUntil(
            [&] {
                return !terminal->root->findChildren<QWidget*>(QStringLiteral("EmployeeCard")).isEmpty() &&
                       !employees->state().isLoading() && !employees->current();
            },
            15000));
        settleUi();
        activate(employeeId);
    }

    // The demo store's manager (every permission by role) or cashier (no permission flags).
    void activate(const char* employeeId) {
        using namespace tpos;
        Employee employee;
        employee.id = QString::fromLatin1(employeeId);
        const bool isManager = employee.id == QLatin1String(manager);
        employee.name = isManager ? QStringLiteral("مدير المتجر") : QStringLiteral("أحمد الكاشير");
        employee.role = isManager ? QStringLiteral("manager") : QStringLiteral("cashier");
        employee.permissions[static_cast<std::size_t>(EmployeeFlag::sell)] = true;
        await(terminal->container.read(activeEmployeeProvider)->activate(employee));
    }

    template <class Page> Page* pageShown(int timeoutMs = 15000) {
        Page* found = nullptr;
        waitUntil(
            [&] {
                found = terminal->root->findChild<Page*>();
                return found != nullptr && found->isVisible();
            },
            timeoutMs);
        if (!found || !found->isVisible()) {
            QWidget* current = terminal->root->router()->currentPage();
            ADD_FAILURE() << "at " << location().toStdString() << ", showing "
                          << (current ? current->metaObject()->className() : "nothing");
        }
        return found;
    }

    template <class Widget = QWidget> Widget* shown(const QString& name) const {
        for (Widget* widget : terminal->root->findChildren<Widget*>(name)) {
            if (widget->isVisible()) return widget;
        }
        return nullptr;
    }

    QWidget* dialogNamed(const char* name) const { return shown<QWidget>(QString::fromLatin1(name)); }

    // Answers the confirmation on screen; false when none shows.
    bool answerConfirmation(bool yes) {
        if (!waitUntil([&] { return dialogNamed("AppConfirmDialog") != nullptr; })) return false;
        QWidget* dialog = dialogNamed("AppConfirmDialog");
        auto* button = dialog->findChild<QAbstractButton*>(yes ? QStringLiteral("ConfirmDialogConfirm")
                                                               : QStringLiteral("ConfirmDialogCancel"));
        if (!button) return false;
        button->click();
        return waitUntil([&] { return dialogNamed("AppConfirmDialog") == nullptr; });
    }
    QString confirmationText() const {
        QWidget* dialog = dialogNamed("AppConfirmDialog");
        if (!dialog) return {};
        QStringList texts;
        for (QLabel* label : dialog->findChildren<QLabel*>())
            texts << label->text();
        return texts.join(QLatin1Char('\n'));
    }

    // Writes the window to `<name>.png` in the screenshot folder once layouts have settled.
    void shoot(const QString& name) {
        terminal->window.resize(1280, 720);
        EXPECT_TRUE(waitForAStillFrame(&terminal->window));
        const QString file = QDir(screenshotFolder()).filePath(name + QStringLiteral(".png"));
        EXPECT_TRUE(terminal->window.grab().save(file)) << file.toStdString();
        EXPECT_EQ(tpos::testing::textsWithTheOtherCurrencySign(&terminal->window), QStringList())
            << name.toStdString();
    }

private:
    bool _signedIn = false;
};
