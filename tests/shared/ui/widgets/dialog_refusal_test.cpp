#include "features/auth/presentation/staff/staff_password_dialog.h"
#include "features/sync/models/sync_conflict_record.h"
#include "features/sync/presentation/sync_status_page.h"
#include "shared/ui/widgets/app_confirm_dialog.h"
#include "shared/ui/widgets/app_dialog.h"
#include "shared/ui/widgets/widget_language.h"
#include "support/async_test.h"
#include "support/in_view.h"
#include "support/root_view_support.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <functional>
#include <gtest/gtest.h>

using namespace tpos;

namespace {

// One dialog of the screens that refuses an action: how it opens over a window, which of its actions
// the cashier taps, how a tap is refused and what takes the reason away again.
struct RefusingDialog {
    const char* name;
    std::function<QCoro::Task<>(QWidget* window)> open;
    const char* dialogName;
    const char* actionName;
    std::function<void(AppDialog* dialog)> refuse;
    std::function<void(AppDialog* dialog)> mend;
};

const QString refusedPasswordReason = QStringLiteral("The password is not right. Check it and try again.");

QCoro::Task<std::optional<QString>> refusePasswordAttempt(QString) {
    co_return refusedPasswordReason;
}

void typeIntoRefusedField(QWidget* field, const QString& text) {
    field->setFocus();
    QTest::keyClicks(field, text);
}

// A dialog whose content is a column that scrolls in a low window, refused by its own check.
QCoro::Task<> openScrollingDialog(QWidget* window) {
    auto* dialog = new AppDialog(QStringLiteral("Customer details"), window);
    dialog->setObjectName(QStringLiteral("ScrollingDialog"));
    QVBoxLayout* column = dialog->scrollingContentLayout();
    for (int line = 0; line < 12; ++line)
        column->addWidget(new QLabel(QStringLiteral("Line %1 of the form").arg(line + 1), dialog));
    dialog->addAction(QStringLiteral("Cancel"), QStringLiteral("text"));
    QPushButton* save = dialog->addAction(QStringLiteral("Save"), QStringLiteral("primary"));
    save->setObjectName(QStringLiteral("ScrollingDialogSave"));
    co_await awaitDialog(dialog);
}

const std::vector<RefusingDialog>& refusingDialogs() {
    static const std::vector<RefusingDialog> dialogs = {
        {"the confirmation dialog",
         [](QWidget* window) -> QCoro::Task<> {
             co_await showAppConfirmDialog(window, QStringLiteral("Void invoice 17?"), QStringLiteral("Void"),
                                           {QStringLiteral("Void"), {}, true});
         },
         "AppConfirmDialog", "ConfirmDialogConfirm",
         [](AppDialog* dialog) {
             dialog->setRefusal(
                 QStringLiteral("This invoice was sent to the kitchen and cannot be voided here."));
         },
         [](AppDialog* dialog) { dialog->setRefusal({}); }},
        {"the account password dialog",
         [](QWidget* window) -> QCoro::Task<> {
             co_await askStaffPassword(window, QStringLiteral("Final sign out"),
                                       QStringLiteral("The POS session will end."),
                                       QStringLiteral("Sign out"), refusePasswordAttempt);
         },
         "StaffPasswordDialog", "StaffPasswordConfirm",
         [](AppDialog* dialog) {
             typeIntoRefusedField(dialog->findChild<QLineEdit*>(QStringLiteral("StaffPasswordField")),
                                  QStringLiteral("wrong"));
             dialog->findChild<QPushButton*>(QStringLiteral("StaffPasswordConfirm"))->click();
         },
         [](AppDialog* dialog) {
             typeIntoRefusedField(dialog->findChild<QLineEdit*>(QStringLiteral("StaffPasswordField")),
                                  QStringLiteral("r"));
         }},
        {"the manual version of a conflict",
         [](QWidget* window) -> QCoro::Task<> {
             SyncConflictRecord conflict;
             conflict.clientPayload = Json{{"name", "Mona"}};
             conflict.serverPayload = Json{{"name", "Muna"}};
             co_await showManualConflictDialog(window, conflict);
         },
         "ManualConflictDialog", "ManualConflictApply",
         [](AppDialog* dialog) {
             dialog->findChild<QPlainTextEdit*>(QStringLiteral("ManualConflictEditor"))
                 ->setPlainText(QStringLiteral("[1, 2]"));
             dialog->findChild<QPushButton*>(QStringLiteral("ManualConflictApply"))->click();
         },
         [](AppDialog* dialog) {
             dialog->findChild<QPlainTextEdit*>(QStringLiteral("ManualConflictEditor"))
                 ->setPlainText(QStringLiteral(R"({"name": "Mona"})"));
         }},
        {"a dialog with a scrolling form", openScrollingDialog, "ScrollingDialog", "ScrollingDialogSave",
         [](AppDialog* dialog) { dialog->setRefusal(QStringLiteral("Phone number is required")); },
         [](AppDialog* dialog) { dialog->setRefusal({}); }},
    };
    return dialogs;
}

} // namespace

// A refusal comes above a dialog's actions and goes again, and the actions stay where the cashier's
// finger left them: a refused tap on an action, the entry mended and a second tap land on the same
// button, whether the dialog's content scrolls or not, on the common and the small screen, in either
// language. The reason is read without scrolling.
TEST(DialogRefusalUi, TheActionsStayPutAsARefusalComesAndGoes) {
    const ScopedAppTheme theme;
    for (const QSize size : {QSize(1280, 720), QSize(1024, 600)}) {
        for (const char* language : {"en", "ar"}) {
            for (const RefusingDialog& c : refusingDialogs()) {
                SCOPED_TRACE(std::string(c.name) + " in " + language + " at " + std::to_string(size.width()));
                QWidget window;
                WidgetLanguage::apply(&window, QString::fromLatin1(language));
                window.resize(size);
                window.show();
                QCoro::Task<> task = c.open(&window);
                AppDialog* dialog = nullptr;
                ASSERT_TRUE(waitUntil([&] {
                    dialog = window.findChild<AppDialog*>(QString::fromLatin1(c.dialogName));
                    return dialog && dialog->isVisible();
                }));
                ASSERT_TRUE(waitForAStillFrame(&window));
                auto* action = dialog->findChild<QPushButton*>(QString::fromLatin1(c.actionName));
                ASSERT_NE(action, nullptr);
                const auto placeOf = [&] { return QRect(action->mapToGlobal(QPoint(0, 0)), action->size()); };
                const QRect before = placeOf();

                c.refuse(dialog);
                ASSERT_TRUE(waitUntil([&] { return !dialog->refusal().isEmpty(); }));
                ASSERT_TRUE(waitForAStillFrame(&window));
                EXPECT_EQ(placeOf(), before) << "with the refusal";
                EXPECT_NE(tpos::testing::labelInView(dialog, dialog->refusal()), nullptr)
                    << "the reason is read whole without scrolling";

                c.mend(dialog);
                ASSERT_TRUE(waitUntil([&] { return dialog->refusal().isEmpty(); }));
                ASSERT_TRUE(waitForAStillFrame(&window));
                EXPECT_EQ(placeOf(), before) << "once the refusal has gone";

                dialog->done(AppDialog::Rejected);
                await(std::move(task));
            }
        }
    }
}
