#include "core/localization/ui_language.h"
#include "features/auth/presentation/staff/staff_texts.h"
#include "shared/ui/widgets/kit_texts.h"
#include "shared/ui/widgets/widget_language.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QLabel>
#include <QWidget>

using namespace tpos;

TEST(WidgetLanguage, ApplyingToTheRootReachesChildrenAndDialogs) {
    QWidget root;
    auto* child = new QWidget(&root);
    auto* dialog = new QDialog(&root);
    WidgetLanguage::apply(&root, "ar");
    EXPECT_EQ(child->layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(WidgetLanguage::of(dialog), "ar");

    WidgetLanguage::apply(&root, "en");
    EXPECT_EQ(root.layoutDirection(), Qt::LeftToRight);
    EXPECT_EQ(child->layoutDirection(), Qt::LeftToRight);
    EXPECT_EQ(UiLanguage::codeOf(child->locale()), "en");
    EXPECT_EQ(WidgetLanguage::of(dialog), "en");
}

TEST(WidgetLanguage, TextsFollowTheLanguageRegisteredOnTheTree) {
    EXPECT_EQ(WidgetLanguage::texts(nullptr).languageCode(), "ar") << "no context translates as Arabic";

    QWidget unregistered;
    unregistered.setLocale(QLocale(QLocale::English));
    EXPECT_EQ(WidgetLanguage::texts(&unregistered).t("cash"), "نقدي")
        << "a widget's own locale is not a registered language";

    QWidget root;
    auto* panel = new QWidget(&root);
    auto* label = new QLabel(panel);
    WidgetLanguage::apply(&root, "en");
    EXPECT_EQ(WidgetLanguage::texts(label).t("cash"), "Cash") << "found through the parents";
    WidgetLanguage::apply(&root, "ar");
    EXPECT_EQ(WidgetLanguage::texts(label).t("cash"), "نقدي") << "a change reaches existing widgets";
}

TEST(WidgetLanguage, ScreenTextsClassesReadTheirBlockInTheTreesLanguage) {
    QWidget root;
    auto* label = new QLabel(&root);
    WidgetLanguage::apply(&root, "en");
    EXPECT_EQ(KitTexts(label).back(), "Back");
    EXPECT_EQ(StaffTexts(label).employeeCount(3), "3 employees");
    EXPECT_EQ(StaffTexts(QStringLiteral("ar")).employeeCount(3), "3 موظفين") << "from a language code";
    WidgetLanguage::apply(&root, "ar");
    EXPECT_EQ(KitTexts(label).back(), "رجوع");
    EXPECT_TRUE(KitTexts(label).isArabic());
    EXPECT_EQ(KitTexts(nullptr).languageCode(), "ar") << "no context reads Arabic";
    EXPECT_EQ(KitTexts(QStringLiteral("fr")).back(), "Back") << "any other language reads English";
    // A value that looks like the token is inserted as it is, never read again.
    EXPECT_EQ(StaffTexts(QStringLiteral("en")).openShiftStaysOpen(QStringLiteral("{name}")).count("{name}"),
              1);
}
