#include "core/localization/ui_language.h"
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
