#include "features/auth/presentation/staff/employee_editor_sheet.h"
#include "features/auth/presentation/staff/employee_management_page.h"
#include "shared/ui/widgets/app_toast.h"
#include "shared/ui/widgets/pos_scaffold.h"
#include "shared/ui/widgets/pos_topbar.h"
#include "support/in_view.h"
#include "support/terminal_fixture.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

using namespace tpos;

namespace {
const QString staffAccountPassword = QString::fromLatin1(TestBackoffice::demoPassword);
} // namespace

// The staff page on the demo store, opened from the staff selection, with three more employees:
// five in all, two of them inactive.
class EmployeeManagementUi : public TerminalFixture {
protected:
    void SetUp() override {
        TerminalFixture::SetUp();
        AppToast::dismissCurrent();
        backoffice->addStaff(53, QStringLiteral("Sara"), QStringLiteral("waiter"), QStringLiteral("3333"),
                             QStringLiteral("50003333"));
        backoffice->state().staff.back()["permissions_json"] = BackofficeJson::array(
            {"pos.sell", "pos.open_shift", "pos.close_shift", "pos.void", "pos.refund"});
        for (const auto& [id, name, role] :
             {std::tuple{54, "Omar", "cashier"}, std::tuple{55, "Laila", "kitchen"}}) {
            backoffice->addStaff(id, QString::fromLatin1(name), QString::fromLatin1(role),
                                 QStringLiteral("5555"), {});
            backoffice->state().staff.back()["status"] = "inactive";
            backoffice->state().staff.back()["can_login"] = false;
        }
    }

    void openPage(const char* language = "en", const char* address = "/employees/manage?source=selection") {
        signInOnAnEarlierRun();
        start({}, [language](ProviderContainer& providers) {
            providers.read(localeStateProvider)->setLocale(QLocale(QString::fromLatin1(language)));
        });
        ASSERT_TRUE(reaches("/employee-selection"));
        terminal->root->router()->go(QString::fromLatin1(address));
        ASSERT_TRUE(waitUntil([&] { return page() && page()->shownEmployees().size() == 5; }, 15000));
    }
    EmployeeManagementPage* page() const { return terminal->root->findChild<EmployeeManagementPage*>(); }
    template <typename T = QWidget> T* find(const char* name) const {
        return page() ? page()->findChild<T*>(QString::fromLatin1(name)) : nullptr;
    }
    QString text(const char* name) const {
        auto* label = find<QLabel>(name);
        return label ? label->text() : QString();
    }
    QStringList cardIds() const {
        QStringList ids;
        for (QFrame* card : page()->findChildren<QFrame*>(QStringLiteral("EmployeeCard"))) {
            if (!card->isHidden()) ids << card->property("employeeId").toString();
        }
        return ids;
    }
    QFrame* card(const char* id) const {
        for (QFrame* card : page()->findChildren<QFrame*>(QStringLiteral("EmployeeCard"))) {
            if (!card->isHidden() && card->property("employeeId").toString() == QLatin1String(id))
                return card;
        }
        return nullptr;
    }
    EmployeeEditorSheet* sheet() const { return terminal->root->findChild<EmployeeEditorSheet*>(); }
    QWidget* passwordDialog() const {
        for (QWidget* dialog :
             terminal->root->findChildren<QWidget*>(QStringLiteral("StaffPasswordDialog"))) {
            if (dialog->isVisible()) return dialog;
        }
        return nullptr;
    }
    QString bar() const { return AppToast::current() ? AppToast::current()->message() : QString(); }
    bool showsBar(const QString& message, ToastKind tone) {
        return waitUntil([&] { return bar() == message && AppToast::current()->kind() == tone; }, 15000);
    }
    // Types the password into the open confirmation and confirms.
    void confirmWithPassword(const QString& password) {
        ASSERT_TRUE(waitUntil([&] { return passwordDialog() != nullptr; }, 15000));
        auto* field = passwordDialog()->findChild<QLineEdit*>(QStringLiteral("StaffPasswordField"));
        auto* confirm = passwordDialog()->findChild<QPushButton*>(QStringLiteral("StaffPasswordConfirm"));
        EXPECT_EQ(field->echoMode(), QLineEdit::Password);
        EXPECT_FALSE(confirm->isEnabled()) << "nothing typed yet";
        QTest::keyClicks(field, password);
        confirm->click();
    }
    std::size_t staffOnServer() const { return backoffice->state().staff.size(); }
};

TEST_F(EmployeeManagementUi, HeaderCountsFiltersAndSearch) {
    openPage();
    auto* scaffold = page()->findChild<PosScaffold*>();
    EXPECT_FALSE(scaffold->sidebarWanted()) << "opened from the selection: no side navigation";
    EXPECT_TRUE(page()->findChild<PosTopbar*>()->offersBack());
    const auto counts = [&] {
        return QStringList{text("EmployeesCountTotal"), text("EmployeesCountActive"),
                           text("EmployeesCountInactive")};
    };
    const QStringList all{"Total: 5", "Active: 3", "Inactive: 2"};
    EXPECT_EQ(counts(), all);
    EXPECT_EQ(cardIds(), (QStringList{"53", "52", "51", "55", "54"})) << "active first, then by name";

    find<QPushButton>("EmployeesFilter2")->click();
    EXPECT_EQ(cardIds(), (QStringList{"55", "54"}));
    EXPECT_EQ(counts(), all) << "the header counts ignore the filter";

    auto* search = find<QLineEdit>("EmployeesSearch");
    find<QPushButton>("EmployeesFilter0")->click();
    QTest::keyClicks(search, QStringLiteral("CASHIER"));
    EXPECT_EQ(cardIds(), (QStringList{"52", "54"})) << "the English role label matches";
    EXPECT_EQ(counts(), all);
    search->clear();
    QTest::keyClicks(search, QStringLiteral("   "));
    EXPECT_EQ(cardIds().size(), 5) << "spaces search nothing";
    QTest::keyClicks(search, QStringLiteral("5000333"));
    EXPECT_EQ(cardIds(), QStringList{"53"}) << "phones";

    // Three permission pills and "+2" for five permissions; a text for none.
    QFrame* sara = card("53");
    EXPECT_EQ(sara->findChildren<QLabel*>(QStringLiteral("EmployeePermission")).size(), 3);
    EXPECT_TRUE(sara->findChild<QLabel*>(QStringLiteral("EmployeeMorePermissions"))->text().contains("+2"));

    find<QPushButton>("EmployeesFilter1")->click();
    search->clear();
    QTest::keyClicks(search, QStringLiteral("nobody"));
    EXPECT_TRUE(cardIds().isEmpty());
    EXPECT_EQ(text("EmployeesEmptyTitle"), "No matching results");
    find<QAbstractButton>("EmployeesEmptyAction")->click();
    EXPECT_EQ(search->text(), "");
    EXPECT_EQ(page()->filter(), EmployeeFilter::all);
    EXPECT_EQ(cardIds().size(), 5);
    EXPECT_TRUE(card("55")->findChild<QLabel*>(QStringLiteral("EmployeeNoPermissions")));
}

TEST_F(EmployeeManagementUi, ColumnsFollowTheWidth) {
    const std::pair<int, int> cases[] = {{1200, 3}, {1060, 3}, {1059, 2}, {690, 2}, {689, 1}, {320, 1}};
    for (const auto& [width, columns] : cases)
        EXPECT_EQ(EmployeeManagementPage::columnsFor(width), columns) << width;
    EXPECT_EQ(EmployeeManagementPage::cleanError(QStringLiteral("Exception: AppException: Bad Exception: x")),
              "Bad Exception: x")
        << "the first of each prefix only";
}

TEST_F(EmployeeManagementUi, AddingNeedsALiveServerAndTheEditorChecksItsFields) {
    openPage();
    connectivity->setConnected(false);
    find<QAbstractButton>("EmployeesAdd")->click();
    EXPECT_TRUE(showsBar("Adding a new employee requires a live internet connection.", ToastKind::failure));
    EXPECT_EQ(sheet(), nullptr) << "the editor is not opened offline";

    // Editing opens without the checks, even offline.
    card("53")->findChild<QAbstractButton*>(QStringLiteral("EmployeeEdit"))->click();
    ASSERT_TRUE(waitUntil([&] { return sheet() != nullptr; }));
    EXPECT_EQ(sheet()->findChild<QLabel*>(QStringLiteral("EmployeeEditorTitle"))->text(), "Edit employee");
    sheet()->findChild<QAbstractButton*>(QStringLiteral("EmployeeEditorClose"))->click();
    ASSERT_TRUE(waitUntil([&] { return sheet() == nullptr && !page()->isBusy(); }));

    // The server that cannot be reached says so.
    connectivity->setConnected(true);
    backoffice->script(
        "GET", QStringLiteral("/api/pos/staff"),
        TestBackoffice::fail(500, QStringLiteral("server_error"), QStringLiteral("Down for now")));
    find<QAbstractButton>("EmployeesAdd")->click();
    EXPECT_TRUE(waitUntil([&] {
        return AppToast::current() && bar() != "Adding a new employee requires a live internet connection.";
    }));
    EXPECT_EQ(sheet(), nullptr);

    find<QAbstractButton>("EmployeesAdd")->click();
    ASSERT_TRUE(waitUntil([&] { return sheet() != nullptr; }, 15000));
    EmployeeEditorSheet* editor = sheet();
    backoffice->clearRequests();
    editor->findChild<QAbstractButton*>(QStringLiteral("EmployeeEditorSave"))->click();
    const auto problem = [&](const char* name) {
        auto* label = editor->findChild<QLabel*>(QString::fromLatin1(name));
        return label && label->isVisibleTo(editor) ? label->text() : QString();
    };
    EXPECT_EQ(problem("EmployeeEditorNameError"), "Employee name is required");
    EXPECT_EQ(problem("EmployeeEditorPhoneError"), "Phone number is required");
    EXPECT_EQ(problem("EmployeeEditorPinError"), "PIN is required");
    EXPECT_EQ(problem("EmployeeEditorAccountPasswordError"), "Account password is required");
    EXPECT_TRUE(backoffice->requestsTo(QStringLiteral("/api/pos/staff")).isEmpty()) << "nothing is sent";

    QTest::keyClicks(editor->findChild<QLineEdit*>(QStringLiteral("EmployeeEditorName")),
                     QStringLiteral("Khaled"));
    QTest::keyClicks(editor->findChild<QLineEdit*>(QStringLiteral("EmployeeEditorPhone")),
                     QStringLiteral("5000-777"));
    QTest::keyClicks(editor->findChild<QLineEdit*>(QStringLiteral("EmployeeEditorPin")),
                     QStringLiteral("12x"));
    EXPECT_EQ(editor->form().phone, "5000777") << "only digits and + are typed";
    EXPECT_EQ(editor->form().pin, "12");
    editor->findChild<QAbstractButton*>(QStringLiteral("EmployeeEditorSave"))->click();
    EXPECT_EQ(problem("EmployeeEditorNameError"), "");
    EXPECT_EQ(problem("EmployeeEditorPhoneError"), "Enter 8 digits or include 965");
    EXPECT_EQ(problem("EmployeeEditorPinError"), "PIN must contain 4 digits");

    QTest::keyClicks(editor->findChild<QLineEdit*>(QStringLiteral("EmployeeEditorPhone")),
                     QStringLiteral("7"));
    QTest::keyClicks(editor->findChild<QLineEdit*>(QStringLiteral("EmployeeEditorPin")),
                     QStringLiteral("34"));
    editor->findChild<QAbstractButton*>(QStringLiteral("EmployeeEditorRole_manager"))->click();
    EXPECT_TRUE(
        editor->findChild<QAbstractButton*>(QStringLiteral("EmployeeEditorRole_manager"))->isChecked());
    EXPECT_FALSE(
        editor->findChild<QAbstractButton*>(QStringLiteral("EmployeeEditorRole_cashier"))->isChecked());
    for (int i = 0; i < 11; ++i) {
        auto* toggle = editor->findChild<QAbstractButton*>(QStringLiteral("EmployeeEditorSwitch%1").arg(i));
        EXPECT_TRUE(toggle->isChecked()) << "the manager preset turns switch " << i << " on";
    }
    // The one problem left is at the bottom of the long sheet: the sheet scrolls to it and focuses it.
    editor->findChild<QAbstractButton*>(QStringLiteral("EmployeeEditorSave"))->click();
    EXPECT_EQ(problem("EmployeeEditorAccountPasswordError"), "Account password is required");
    auto* passwordField = editor->findChild<QLineEdit*>(QStringLiteral("EmployeeEditorAccountPassword"));
    QString hidden;
    EXPECT_TRUE(waitUntil([&] {
        return tpos::testing::inView(
                   editor->findChild<QLabel*>(QStringLiteral("EmployeeEditorAccountPasswordError")),
                   &hidden) &&
               tpos::testing::inView(passwordField, &hidden);
    })) << "the refusal is seen without scrolling: "
        << hidden.toStdString();
    EXPECT_EQ(QApplication::focusWidget(), passwordField) << "ready to type the password";
    editor->togglePermissions();
    EXPECT_FALSE(editor->permissionsExpanded());
    QTest::keyClicks(editor->findChild<QLineEdit*>(QStringLiteral("EmployeeEditorAccountPassword")),
                     staffAccountPassword);
    editor->findChild<QAbstractButton*>(QStringLiteral("EmployeeEditorSave"))->click();
    EXPECT_TRUE(showsBar("Employee added successfully.", ToastKind::success));
    EXPECT_EQ(sheet(), nullptr);
    ASSERT_EQ(staffOnServer(), 6u);
    const BackofficeJson& created = backoffice->state().staff.back();
    EXPECT_EQ(created["name"], "Khaled");
    EXPECT_EQ(created["role_code"], "manager");
    EXPECT_EQ(created["permissions_json"].size(), 12u) << "pos.access and the eleven, though collapsed";
    EXPECT_TRUE(waitUntil([&] { return page()->shownEmployees().size() == 6; }));

    // Every card shows its phone the same way, the new one typed without the country code too.
    const QString newId = QString::number(created["id"].get<long long>());
    const auto phoneOf = [&](const QString& id) {
        for (QFrame* shown : page()->findChildren<QFrame*>(QStringLiteral("EmployeeCard"))) {
            if (shown->isHidden() || shown->property("employeeId").toString() != id) continue;
            auto* label = shown->findChild<QLabel*>(QStringLiteral("EmployeePhone"));
            return label ? label->text().remove(QChar(0x2066)).remove(QChar(0x2069)) : QString();
        }
        return QString();
    };
    EXPECT_TRUE(waitUntil([&] { return !phoneOf(newId).isEmpty(); }));
    EXPECT_EQ(phoneOf(newId), "+96550007777");
    EXPECT_EQ(phoneOf(QStringLiteral("53")), "+96550003333") << "stored without the country code";
    EXPECT_EQ(phoneOf(QStringLiteral("51")), "+96550009999") << "stored with it";
}

TEST_F(EmployeeManagementUi, DeletingAndSigningOutNeedTheManagementAccountPassword) {
    openPage();
    card("53")->findChild<QAbstractButton*>(QStringLiteral("EmployeeDelete"))->click();
    ASSERT_TRUE(waitUntil([&] { return passwordDialog() != nullptr; }));
    EXPECT_EQ(passwordDialog()->findChild<QLabel*>(QStringLiteral("StaffPasswordMessage"))->text(),
              "Sara will be removed from the store and POS screen.");
    // A wrong password keeps the dialog, says why inside it and lets the manager try again.
    QPointer<QWidget> asked = passwordDialog();
    confirmWithPassword(QStringLiteral("Wrong-1"));
    ASSERT_TRUE(waitUntil(
        [&] {
            return asked && tpos::testing::labelInView(
                                asked, QStringLiteral("The management account password is incorrect."));
        },
        15000))
        << "the reason stands in the open dialog";
    EXPECT_EQ(passwordDialog(), asked.data()) << "the same dialog, still open";
    EXPECT_EQ(staffOnServer(), 5u);
    EXPECT_EQ(cardIds().size(), 5);
    EXPECT_TRUE(asked->findChild<QLineEdit*>(QStringLiteral("StaffPasswordField"))->text().isEmpty())
        << "ready for the next try";
    confirmWithPassword(staffAccountPassword);
    EXPECT_TRUE(showsBar("Employee deleted.", ToastKind::success));
    EXPECT_EQ(staffOnServer(), 4u);
    EXPECT_TRUE(waitUntil([&] { return cardIds().size() == 4; }));

    // Cancelling signs nothing out.
    find<QAbstractButton>("EmployeesSignOut")->click();
    ASSERT_TRUE(waitUntil([&] { return passwordDialog() != nullptr; }, 15000));
    EXPECT_EQ(passwordDialog()->findChild<QLabel*>(QStringLiteral("StaffPasswordMessage"))->text(),
              "The current POS session will end.");
    passwordDialog()->findChild<QPushButton*>(QStringLiteral("StaffPasswordCancel"))->click();
    ASSERT_TRUE(waitUntil([&] { return passwordDialog() == nullptr && !page()->isBusy(); }));

    const std::optional<QString> token = storedToken();
    find<QAbstractButton>("EmployeesSignOut")->click();
    ASSERT_TRUE(waitUntil([&] { return passwordDialog() != nullptr; }, 15000));
    asked = passwordDialog();
    confirmWithPassword(QStringLiteral("Wrong-1"));
    ASSERT_TRUE(waitUntil(
        [&] {
            return asked && tpos::testing::labelInView(
                                asked, QStringLiteral("The management account password is incorrect."));
        },
        15000));
    EXPECT_EQ(location(), "/employees/manage?source=selection");
    EXPECT_EQ(storedToken(), token) << "still signed in";

    confirmWithPassword(staffAccountPassword);
    ASSERT_TRUE(reaches("/login"));
    EXPECT_FALSE(storedToken());
}

// Only the server's answer that the account password is wrong reads as a wrong password. Any other
// refusal (a disabled account, no right to change staff) shows what the server said, and a server
// out of reach says so: the person is never sent to retype a right password.
TEST_F(EmployeeManagementUi, ARefusalOtherThanTheWrongPasswordSaysWhatHappened) {
    openPage();
    const QString wrong = QStringLiteral("The management account password is incorrect.");
    // The reason stands in the open dialog, which is then cancelled.
    const auto dialogSays = [&](const QString& text) {
        QPointer<QWidget> asked = passwordDialog();
        const bool said = waitUntil([&] { return asked && tpos::testing::labelInView(asked, text); }, 15000);
        const bool notWrong = !asked || !tpos::testing::labelInView(asked, wrong);
        if (asked) asked->findChild<QPushButton*>(QStringLiteral("StaffPasswordCancel"))->click();
        return said && notWrong &&
               waitUntil([&] { return passwordDialog() == nullptr && !page()->isBusy(); });
    };
    backoffice->script("DELETE", QStringLiteral("/api/pos/staff/53"),
                       TestBackoffice::fail(403, QStringLiteral("account_inactive"),
                                            QStringLiteral("This account is disabled.")));
    card("53")->findChild<QAbstractButton*>(QStringLiteral("EmployeeDelete"))->click();
    confirmWithPassword(staffAccountPassword);
    EXPECT_TRUE(dialogSays(QStringLiteral("This account is disabled.")));

    BackofficeReply dropped;
    dropped.drop = true;
    backoffice->script("DELETE", QStringLiteral("/api/pos/staff/53"), dropped, -1);
    card("53")->findChild<QAbstractButton*>(QStringLiteral("EmployeeDelete"))->click();
    confirmWithPassword(staffAccountPassword);
    EXPECT_TRUE(
        dialogSays(QStringLiteral("Could not reach the server. Check the connection and try again.")));
    backoffice->clearScripts();
    EXPECT_EQ(staffOnServer(), 5u);

    // Saving an employee: a refusal for another reason is the server's word, not the password's.
    card("53")->findChild<QAbstractButton*>(QStringLiteral("EmployeeEdit"))->click();
    ASSERT_TRUE(waitUntil([&] { return sheet() != nullptr; }));
    backoffice->script(
        "PUT", QStringLiteral("/api/pos/staff/53"),
        TestBackoffice::fail(403, QStringLiteral("forbidden"), QStringLiteral("Staff changes are locked.")));
    QTest::keyClicks(sheet()->findChild<QLineEdit*>(QStringLiteral("EmployeeEditorAccountPassword")),
                     staffAccountPassword);
    sheet()->findChild<QAbstractButton*>(QStringLiteral("EmployeeEditorSave"))->click();
    EXPECT_TRUE(showsBar("Staff changes are locked.", ToastKind::failure)) << bar().toStdString();
    ASSERT_NE(sheet(), nullptr) << "the editor stays open with what was typed";
    sheet()->findChild<QAbstractButton*>(QStringLiteral("EmployeeEditorClose"))->click();
    ASSERT_TRUE(waitUntil([&] { return sheet() == nullptr && !page()->isBusy(); }));

    // Signing out: the server's check of the password refuses the account itself.
    const std::optional<QString> token = storedToken();
    backoffice->script(
        "POST", QStringLiteral("/api/auth/login"),
        TestBackoffice::fail(403, QStringLiteral("account_inactive"), QStringLiteral("Account disabled")));
    find<QAbstractButton>("EmployeesSignOut")->click();
    confirmWithPassword(staffAccountPassword);
    EXPECT_TRUE(dialogSays(QStringLiteral("This account is blocked or inactive. Contact administration.")));
    EXPECT_EQ(storedToken(), token) << "still signed in";
}

TEST_F(EmployeeManagementUi, SignOutWarnsOfflineAndAboutUnsyncedOperations) {
    openPage("ar");
    connectivity->setConnected(false);
    find<QAbstractButton>("EmployeesSignOut")->click();
    ASSERT_TRUE(waitUntil([&] { return passwordDialog() != nullptr; }, 15000));
    EXPECT_EQ(passwordDialog()->findChild<QLabel*>(QStringLiteral("StaffPasswordMessage"))->text(),
              QStringLiteral("الجهاز غير متصل وقد تبقى عمليات بانتظار المزامنة.\n\nهل تريد الخروج رغم ذلك؟"));
    passwordDialog()->findChild<QPushButton*>(QStringLiteral("StaffPasswordCancel"))->click();
    ASSERT_TRUE(waitUntil([&] { return passwordDialog() == nullptr && !page()->isBusy(); }));

    OfflineQueueEntry entry;
    for (const char* id : {"sale-1", "sale-2", "sale-3"}) {
        entry.id = entry.idempotencyKey = entry.entityUuid = QString::fromLatin1(id);
        entry.operation = QStringLiteral("create");
        entry.entityType = QStringLiteral("pos_invoice");
        await(store->put(QStringLiteral("sync_queue"), entry.id, entry.toJson()));
    }
    find<QAbstractButton>("EmployeesSignOut")->click();
    ASSERT_TRUE(waitUntil([&] { return passwordDialog() != nullptr; }, 15000));
    EXPECT_EQ(passwordDialog()->findChild<QLabel*>(QStringLiteral("StaffPasswordMessage"))->text(),
              QStringLiteral("يوجد 3 طلب غير متزامن. قد تُفقد عند تسجيل الدخول التالي إذا خرجت الآن.\n\n"
                             "هل تريد الخروج رغم ذلك؟"));
}

TEST_F(EmployeeManagementUi, Screenshots) {
    const QString folder = screenshotFolder();
    const ScopedAppTheme theme;
    const auto shoot = [&](const QString& name) {
        ASSERT_TRUE(waitForAStillFrame(&terminal->window)) << "fades and deferred layouts end";
        const QString file = QDir(folder).filePath(name + QStringLiteral(".png"));
        EXPECT_TRUE(terminal->window.grab().save(file)) << file.toStdString();
    };
    for (const char* language : {"ar", "en"}) {
        const QString lang = QString::fromLatin1(language);
        openPage(language);
        terminal->window.resize(1280, 720);
        shoot(QStringLiteral("employee_management_%1").arg(lang));
        find<QAbstractButton>("EmployeesAdd")->click();
        ASSERT_TRUE(waitUntil([&] { return sheet() != nullptr; }, 15000));
        shoot(QStringLiteral("employee_editor_%1").arg(lang));
        sheet()->findChild<QAbstractButton*>(QStringLiteral("EmployeeEditorClose"))->click();
        ASSERT_TRUE(waitUntil([&] { return sheet() == nullptr && !page()->isBusy(); }));
        card("53")->findChild<QAbstractButton*>(QStringLiteral("EmployeeDelete"))->click();
        ASSERT_TRUE(waitUntil([&] { return passwordDialog() != nullptr; }));
        shoot(QStringLiteral("employee_delete_%1").arg(lang));
        passwordDialog()->findChild<QPushButton*>(QStringLiteral("StaffPasswordCancel"))->click();
        ASSERT_TRUE(waitUntil([&] { return passwordDialog() == nullptr && !page()->isBusy(); }));
        terminal->window.resize(600, 720);
        shoot(QStringLiteral("employee_management_%1_narrow").arg(lang));
        terminal.reset();
    }
}
