#include "core/localization/ui_language.h"
#include "shared/ui/widgets/app_confirm_dialog.h"
#include "shared/ui/widgets/app_dialog.h"
#include "shared/ui/widgets/widget_language.h"
#include "support/async_test.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

using namespace tpos;

namespace {
// Runs `act` on the open confirmation dialog once it is shown.
void whenShown(const QWidget& window, std::function<void(AppDialog*)> act) {
    QTimer::singleShot(0, [&window, act] {
        auto* dialog = window.findChild<AppDialog*>("AppConfirmDialog");
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(dialog->isVisible());
        act(dialog);
    });
}
} // namespace

TEST(AppConfirmDialogUi, AnswersTrueFalseOrNothing) {
    struct Case {
        std::function<void(AppDialog*)> act;
        std::optional<bool> expected;
        const char* why;
    };
    const Case cases[] = {
        {[](AppDialog* d) { d->findChild<QPushButton*>("ConfirmDialogConfirm")->click(); }, true,
         "confirmed"},
        {[](AppDialog* d) { d->findChild<QPushButton*>("ConfirmDialogCancel")->click(); }, false,
         "cancelled"},
        {[](AppDialog* d) {
             QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             QApplication::sendEvent(d, &escape);
         },
         std::nullopt, "dismissed with Escape"},
        {[](AppDialog* d) { delete d; }, std::nullopt, "the dialog went away with its window"},
    };
    QWidget window;
    window.show();
    for (const Case& c : cases) {
        whenShown(window, c.act);
        EXPECT_EQ(await(showAppConfirmDialog(&window, "Void invoice 17?", "Void")), c.expected) << c.why;
    }
}

TEST(AppConfirmDialogUi, DefaultLabelsFollowTheLanguage) {
    struct Case {
        const char* language;
        const char* cancel;
        const char* confirm;
    };
    for (const Case& c : {Case{"ar", "إلغاء", "تأكيد"}, Case{"en", "Cancel", "Confirm"}}) {
        QWidget window;
        WidgetLanguage::apply(&window, c.language);
        window.show();
        QString cancel, confirm;
        whenShown(window, [&](AppDialog* d) {
            cancel = d->findChild<QPushButton*>("ConfirmDialogCancel")->text();
            confirm = d->findChild<QPushButton*>("ConfirmDialogConfirm")->text();
            d->findChild<QPushButton*>("ConfirmDialogCancel")->click();
        });
        await(showAppConfirmDialog(&window, "message", "title"));
        EXPECT_EQ(cancel, QString::fromUtf8(c.cancel));
        EXPECT_EQ(confirm, QString::fromUtf8(c.confirm));
    }
}

TEST(AppConfirmDialogUi, ANonDismissibleDialogIgnoresEscapeAndClose) {
    QWidget window;
    window.show();
    auto* dialog = new AppDialog("Update available", &window);
    dialog->setDismissible(false);
    QPushButton* only = dialog->addAction("Update now");
    QObject::connect(only, &QPushButton::clicked, dialog, &AppDialog::accept);
    bool stillOpen = false;
    QTimer::singleShot(0, [&] {
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(dialog, &escape);
        dialog->close();
        stillOpen = dialog->isVisible();
        only->click();
    });
    EXPECT_EQ(await(awaitDialog(dialog)), AppDialog::Accepted);
    EXPECT_TRUE(stillOpen) << "only its own action closes it";
}

// A busy action takes no clicks and turns an arc where its icon was; the icon comes back after.
TEST(AppDialogUi, ABusyActionTurnsInPlaceOfItsIconAndGetsItBack) {
    QWidget window;
    window.show();
    AppDialog dialog(QStringLiteral("Customer details"), &window);
    QPushButton* save = dialog.addAction(QStringLiteral("Save"), QStringLiteral("primary"));
    save->setIcon(QIcon(QPixmap(16, 16)));
    const qint64 resting = save->icon().cacheKey();
    AppDialog::setActionBusy(save, true);
    EXPECT_FALSE(save->isEnabled());
    const qint64 first = save->icon().cacheKey();
    EXPECT_NE(first, resting);
    EXPECT_TRUE(waitUntil([&] { return save->icon().cacheKey() != first; })) << "the arc turns";
    AppDialog::setActionBusy(save, false);
    EXPECT_TRUE(save->isEnabled());
    EXPECT_EQ(save->icon().cacheKey(), resting);
}
