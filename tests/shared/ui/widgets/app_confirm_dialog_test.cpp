#include "core/localization/ui_language.h"
#include "shared/ui/widgets/app_confirm_dialog.h"
#include "shared/ui/widgets/app_dialog.h"
#include "shared/ui/widgets/app_icons.h"
#include "shared/ui/widgets/widget_language.h"
#include "support/async_test.h"
#include "support/root_view_support.h"

#include <QApplication>
#include <QImage>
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

// The painted gap between an action's icon and its label, read off the picture: from the leading
// edge (the right in Arabic) past the padding and the icon's columns to the first column of the
// label. The icon and the label are the only light pixels of the band across a filled button's
// middle (its rounded corners stay out of the band).
bool litColumn(const QImage& shot, int x) {
    for (int y = shot.height() / 2 - 8; y <= shot.height() / 2 + 8; ++y)
        if (qGray(shot.pixel(x, y)) > 200) return true;
    return false;
}

int iconToLabelGap(const QImage& shot, bool rightToLeft) {
    const auto lit = [&shot](int x) { return litColumn(shot, x); };
    const int width = shot.width();
    const auto column = [&](int i) { return rightToLeft ? width - 1 - i : i; };
    int i = 0;
    while (i < width && !lit(column(i)))
        ++i; // the padding
    while (i < width && lit(column(i)))
        ++i; // the icon
    const int gapStart = i;
    while (i < width && !lit(column(i)))
        ++i;
    return i < width ? i - gapStart : -1;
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

// A filled action's icon stands as far from its label as on the screens' other buttons, on the
// leading side in either direction (Qt's own button leaves it 4 px or less, close to touching an
// Arabic label).
TEST(AppConfirmDialogUi, TheConfirmIconKeepsTheThemesGapFromItsLabel) {
    const ScopedAppTheme theme;
    struct Case {
        const char* language;
        const char* label;
        bool destructive;
    };
    const Case cases[] = {
        {"ar", "إغلاق الوردية", true},
        {"en", "Close shift", true},
        {"ar", "حفظ", false},
        {"en", "Save", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.language) + (c.destructive ? " destructive" : " primary"));
        QWidget window;
        WidgetLanguage::apply(&window, QString::fromLatin1(c.language));
        window.resize(800, 600);
        window.show();
        bool checked = false;
        whenShown(window, [&](AppDialog* d) {
            auto* confirm = d->findChild<QPushButton*>("ConfirmDialogConfirm");
            const QImage shot = confirm->grab().toImage();
            const int gap = iconToLabelGap(shot, confirm->isRightToLeft());
            EXPECT_GE(gap, 8) << "the theme's gap between icon and label";
            EXPECT_LE(gap, 12) << "the pair stays together";
            // The button asks for the room the gap takes: the pair keeps clear of the padding.
            int firstLit = shot.width(), lastLit = -1;
            for (int x = 0; x < shot.width(); ++x) {
                if (!litColumn(shot, x)) continue;
                firstLit = std::min(firstLit, x);
                lastLit = std::max(lastLit, x);
            }
            EXPECT_GE(firstLit, 16);
            EXPECT_LE(lastLit, shot.width() - 17);
            checked = true;
            d->findChild<QPushButton*>("ConfirmDialogCancel")->click();
        });
        await(showAppConfirmDialog(&window, QStringLiteral("message"), QStringLiteral("title"),
                                   {QString::fromUtf8(c.label), {}, c.destructive}));
        EXPECT_TRUE(checked);
    }
}

// A destructive action that cannot be taken yet (a password still to type) looks like any other
// action that cannot: the grey fill, not a red one with a faded label that is hard to read.
TEST(AppDialogUi, ADisabledDestructiveActionTakesTheDisabledLook) {
    const ScopedAppTheme theme;
    QWidget window;
    window.show();
    AppDialog dialog(QStringLiteral("Delete employee"), &window);
    QPushButton* remove = dialog.addAction(QStringLiteral("Delete"), QStringLiteral("destructive"));
    QPushButton* save = dialog.addAction(QStringLiteral("Save"), QStringLiteral("primary"));
    dialog.show();
    // The fill inside the padding, clear of the rounded corners and of the label.
    const auto fill = [](QPushButton* button) {
        const QImage shot = button->grab().toImage();
        return QColor(shot.pixel(10, shot.height() / 2)).rgb();
    };
    const QRgb redFill = fill(remove);
    save->setEnabled(false);
    const QRgb disabledFill = fill(save);
    EXPECT_NE(redFill, disabledFill);
    remove->setEnabled(false);
    EXPECT_EQ(fill(remove), disabledFill);
    remove->setEnabled(true);
    EXPECT_EQ(fill(remove), redFill) << "enabled again, it is red again";
}
