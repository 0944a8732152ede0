#include "features/modifiers/presentation/modifier_selection_dialog.h"

#include "shared/ui/widgets/widget_language.h"
#include "support/async_test.h"
#include "support/currency_signs.h"
#include "support/in_view.h"
#include "support/qt_print.h"
#include "support/root_view_support.h"

#include <QAbstractButton>
#include <QDir>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

using namespace tpos;

namespace {

std::vector<ProductModifierGroup> dialogGroups() {
    return ProductModifierGroup::groupsFrom(Json::parse(R"([
        {"id": 1, "group_type": "option", "name": "Size", "name_ar": "الحجم", "name_en": "Size", "is_required": true,
         "max_selections": 1, "modifiers": [{"id": "s", "name_ar": "صغير", "name_en": "Small"},
                                            {"id": "l", "name_ar": "كبير", "name_en": "Large", "price_fils": 250}]},
        {"id": 2, "name": "Extras", "name_ar": "إضافات", "name_en": "Extras", "max_selections": 2,
         "modifiers": [{"id": "x1", "name_ar": "جبن", "name_en": "Cheese", "price_fils": 500},
                       {"id": "x2", "name_ar": "زيتون", "name_en": "Olives", "price_fils": 250},
                       {"id": "x3", "name_ar": "بصل", "name_en": "Onion"}]}
    ])"));
}

class ModifierSelectionDialogUi : public ::testing::Test {
protected:
    void open(const char* language, std::vector<Json> initialSelections = {}, QSize size = QSize(1280, 720)) {
        WidgetLanguage::apply(&window, QString::fromLatin1(language));
        window.resize(size);
        window.show();
        task.emplace(showModifierSelectionDialog(&window, dialogGroups(), QStringLiteral("Latte"),
                                                 std::move(initialSelections)));
        ASSERT_TRUE(waitUntil([&] { return dialog() != nullptr && dialog()->isVisible(); }));
        settleUi();
    }
    ModifierSelectionDialog* dialog() { return window.findChild<ModifierSelectionDialog*>(); }
    void tap(const char* group, const char* choice) {
        dialog()->choiceButton(QString::fromLatin1(group), QString::fromLatin1(choice))->click();
    }

    QWidget window;
    std::optional<QCoro::Task<std::optional<std::vector<Json>>>> task;
};

} // namespace

TEST_F(ModifierSelectionDialogUi, RequiredAndMaximumChoicesBeforeApplying) {
    open("en");
    dialog()->applyButton()->click();
    EXPECT_EQ(dialog()->errorText(), "Choose one Size.");
    ASSERT_NE(dialog(), nullptr) << "the dialog stays open";

    tap("option:1", "l");
    EXPECT_EQ(dialog()->errorText(), "");
    tap("modifier:2", "x1");
    tap("modifier:2", "x2");
    tap("modifier:2", "x3");
    EXPECT_FALSE(dialog()->choiceButton("modifier:2", "x3")->isChecked())
        << "a full group takes no third choice";
    EXPECT_EQ(dialog()->addOnsText(), "+1.000 KWD");

    dialog()->applyButton()->click();
    const auto chosen = await(std::move(*task));
    ASSERT_TRUE(chosen);
    ASSERT_EQ(chosen->size(), 3u);
    EXPECT_EQ((*chosen)[0]["id"], "l");
    EXPECT_EQ((*chosen)[1]["id"], "x1");
}

// The refusal line and the add-ons total come and go under the cashier's fingers without moving
// anything: the choices and the actions stay put, so a second quick tap lands where the first one
// aimed, and "Apply" is where it was after a refusal, on the small screen as on the common one.
TEST_F(ModifierSelectionDialogUi, ChoicesAndActionsStayPutAsTheMessageAndTotalComeAndGo) {
    for (const QSize size : {QSize(1280, 720), QSize(1024, 600)}) {
        for (const char* language : {"en", "ar"}) {
            SCOPED_TRACE(std::string(language) + " at " + std::to_string(size.width()) + "x" +
                         std::to_string(size.height()));
            if (dialog()) dialog()->cancelButton()->click();
            if (task) await(std::move(*task));
            task.reset();
            open(language, {}, size);
            const auto placeOf = [&](QWidget* widget) {
                return QRect(widget->mapTo(&window, QPoint(0, 0)), widget->size());
            };
            const auto choice = [&](const char* group, const char* id) {
                return placeOf(dialog()->choiceButton(QString::fromLatin1(group), QString::fromLatin1(id)));
            };
            const QRect large = choice("option:1", "l");
            const QRect olives = choice("modifier:2", "x2");
            const QRect apply = placeOf(dialog()->applyButton());
            const QRect cancel = placeOf(dialog()->cancelButton());
            const auto allStayPut = [&](const char* after) {
                EXPECT_EQ(choice("option:1", "l"), large) << after;
                EXPECT_EQ(choice("modifier:2", "x2"), olives) << after;
                EXPECT_EQ(placeOf(dialog()->applyButton()), apply) << after;
                EXPECT_EQ(placeOf(dialog()->cancelButton()), cancel) << after;
            };

            dialog()->applyButton()->click(); // the refusal line shows
            settleUi();
            ASSERT_FALSE(dialog()->errorText().isEmpty());
            allStayPut("after the refusal");
            EXPECT_TRUE(
                tpos::testing::inView(dialog()->findChild<QWidget*>(QStringLiteral("modifierError"))));

            tap("option:1", "l"); // the refusal goes, the add-ons total comes
            settleUi();
            ASSERT_EQ(dialog()->errorText(), "");
            ASSERT_FALSE(dialog()->addOnsText().isEmpty());
            allStayPut("after the add-ons total");
            EXPECT_TRUE(tpos::testing::inView(dialog()->findChild<QWidget*>(QStringLiteral("addOnsTotal"))));
            tap("modifier:2", "x2");
            settleUi();
            allStayPut("after a second choice");
            tap("option:1", "l"); // the total goes again
            tap("modifier:2", "x2");
            settleUi();
            ASSERT_TRUE(dialog()->addOnsText().isEmpty());
            allStayPut("once the total has gone");
            EXPECT_TRUE(window.rect().contains(apply));
        }
    }
}

// In the program's own look, where its typeface lays a line of the message out a pixel higher than
// the font's line spacing: the message and the add-ons total shown together take the room kept for
// them, so the list neither scrolls nor narrows under the cashier's finger.
TEST_F(ModifierSelectionDialogUi, TheMessageAndTheTotalTogetherTakeTheRoomKeptForThem) {
    const ScopedAppTheme theme;
    for (const char* language : {"en", "ar"}) {
        SCOPED_TRACE(language);
        open(language);
        QAbstractButton* olives = dialog()->choiceButton(QStringLiteral("modifier:2"), QStringLiteral("x2"));
        const QRect before(olives->mapTo(&window, QPoint(0, 0)), olives->size());
        tap("modifier:2", "x2");
        dialog()->applyButton()->click(); // no size yet: refused
        settleUi();
        ASSERT_FALSE(dialog()->errorText().isEmpty());
        ASSERT_FALSE(dialog()->addOnsText().isEmpty());
        EXPECT_FALSE(dialog()->contentScroll()->verticalScrollBar()->isVisible());
        EXPECT_EQ(QRect(olives->mapTo(&window, QPoint(0, 0)), olives->size()), before);
        dialog()->cancelButton()->click();
        await(std::move(*task));
        task.reset();
    }
}

// On a touch screen a choice is a whole row: a tap at the far end from its text picks it too.
TEST_F(ModifierSelectionDialogUi, ATapAnywhereOnAChoiceRowPicksIt) {
    for (const char* language : {"ar", "en"}) {
        if (dialog()) dialog()->cancelButton()->click();
        if (task) await(std::move(*task));
        task.reset();
        open(language);
        QAbstractButton* large = dialog()->choiceButton("option:1", "l");
        QAbstractButton* olives = dialog()->choiceButton("modifier:2", "x2");
        // The end away from the text: the left in Arabic, the right in English.
        const bool rtl = large->layoutDirection() == Qt::RightToLeft;
        const auto farEnd = [rtl](QAbstractButton* button) {
            return QPoint(rtl ? 8 : button->width() - 8, button->height() / 2);
        };
        QTest::mouseClick(large, Qt::LeftButton, {}, farEnd(large));
        QTest::mouseClick(olives, Qt::LeftButton, {}, farEnd(olives));
        EXPECT_TRUE(large->isChecked()) << language;
        EXPECT_TRUE(olives->isChecked()) << language;
        EXPECT_GE(large->width(), large->parentWidget()->width() - 4) << "the row is the target";
    }
}

// A line's required choice that has since left the catalogue ("m", once Medium) does not count: Apply
// asks for a size again instead of adding the line without its choice and its price.
TEST_F(ModifierSelectionDialogUi, AChoiceThatLeftTheCatalogueDoesNotCount) {
    open("en", {Json::parse(R"({"id": "m", "group_id": "1", "group_key": "option:1", "group_type": "option",
                                "name": "Medium", "price_fils": 150})"),
                Json::parse(R"({"id": "x1", "group_key": "modifier:2", "price_fils": 500})")});
    EXPECT_EQ(dialog()->addOnsText(), "+0.500 KWD") << "the cheese still there";
    dialog()->applyButton()->click();
    EXPECT_EQ(dialog()->errorText(), "Choose one Size.");
    ASSERT_NE(dialog(), nullptr) << "the dialog stays open";
    tap("option:1", "l");
    dialog()->applyButton()->click();
    const auto chosen = await(std::move(*task));
    ASSERT_TRUE(chosen);
    ASSERT_EQ(chosen->size(), 2u);
    EXPECT_EQ((*chosen)[0]["id"], "l");
    EXPECT_EQ((*chosen)[0]["price_fils"], 250);
    EXPECT_EQ((*chosen)[1]["id"], "x1");
}

TEST_F(ModifierSelectionDialogUi, CancelReturnsNothing) {
    open("ar");
    EXPECT_EQ(dialog()->addOnsText(), "") << "nothing chosen costs nothing";
    dialog()->cancelButton()->click();
    EXPECT_FALSE(await(std::move(*task)));
}

// Writes the dialog in each language to TPOS_SCREENSHOT_DIR, as it opens and once a refusal and the
// add-ons total show.
TEST(ModifierSelectionDialogScreenshotsUi, Screenshots) {
    const QString folder = screenshotFolder();
    ScopedAppTheme theme;
    for (const char* language : {"ar", "en"}) {
        QWidget window;
        WidgetLanguage::apply(&window, QString::fromLatin1(language));
        window.resize(1280, 720);
        window.show();
        auto task = showModifierSelectionDialog(
            &window, dialogGroups(), QString::fromUtf8(language == std::string("ar") ? "لاتيه" : "Latte"));
        ModifierSelectionDialog* dialog = nullptr;
        ASSERT_TRUE(
            waitUntil([&] { return (dialog = window.findChild<ModifierSelectionDialog*>()) != nullptr; }));
        // As it opens: the room of the message and the total kept under the list.
        settleUi();
        ASSERT_TRUE(
            grabWithDialog(&window, dialog)
                .save(QDir(folder).filePath(QStringLiteral("modifier-dialog-open-%1.png").arg(language))));
        dialog->toggle("modifier:2", "x1");
        dialog->toggle("modifier:2", "x2");
        dialog->submit(); // the required size is missing: the message shows
        settleUi();
        ASSERT_TRUE(grabWithDialog(&window, dialog)
                        .save(QDir(folder).filePath(QStringLiteral("modifier-dialog-%1.png").arg(language))));
        EXPECT_EQ(tpos::testing::textsWithTheOtherCurrencySign(dialog), QStringList()) << language;
        dialog->cancelButton()->click();
        await(std::move(task));
    }
}
