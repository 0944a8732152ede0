#include "core/localization/localized_copy.h"
#include "core/localization/ui_language.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QWidget>

using namespace tpos;

TEST(UiLanguage, ArabicLaysOutRightToLeft) {
    EXPECT_EQ(UiLanguage::layoutDirectionFor("ar"), Qt::RightToLeft);
    EXPECT_EQ(UiLanguage::layoutDirectionFor("en"), Qt::LeftToRight);
    EXPECT_EQ(UiLanguage::codeOf(QLocale(QLocale::English, QLocale::UnitedKingdom)), "en");
    EXPECT_EQ(UiLanguage::codeOf(UiLanguage::localeFor("ar")), "ar");
    EXPECT_EQ(UiLanguage::codeOf(UiLanguage::localeFor("en")), "en");
    EXPECT_EQ(UiLanguage::codeOf(UiLanguage::localeFor("fr")), "en")
        << "the interface speaks no third language";
    EXPECT_EQ(UiLanguage::localeFor("ar").territory(), QLocale::Kuwait);
}

TEST(UiLanguage, ApplyingToTheRootReachesChildrenAndDialogs) {
    QWidget root;
    auto* child = new QWidget(&root);
    auto* dialog = new QDialog(&root);
    UiLanguage::apply(&root, "ar");
    EXPECT_EQ(child->layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(UiLanguage::of(dialog), "ar");

    UiLanguage::apply(&root, "en");
    EXPECT_EQ(root.layoutDirection(), Qt::LeftToRight);
    EXPECT_EQ(child->layoutDirection(), Qt::LeftToRight);
    EXPECT_EQ(UiLanguage::codeOf(child->locale()), "en");
    EXPECT_EQ(UiLanguage::of(dialog), "en");
}

TEST(LocalizedCopy, ChoosesArabicOnlyForArabic) {
    struct Case {
        const char* language;
        const char* expected;
    };
    for (const Case& c : {Case{"ar", "نعم"}, Case{"en", "Yes"}, Case{"fr", "Yes"}, Case{"", "Yes"}}) {
        EXPECT_EQ(localizedCopy(QString::fromUtf8(c.language), "نعم", "Yes"), QString::fromUtf8(c.expected))
            << c.language;
    }

    EXPECT_EQ(localizedCopy(static_cast<const QWidget*>(nullptr), "نعم", "Yes"), "نعم")
        << "Arabic by default";
    QWidget root;
    auto* child = new QWidget(&root);
    EXPECT_EQ(localizedCopy(child, "نعم", "Yes"), "نعم") << "nothing registered yet";
    UiLanguage::apply(&root, "en");
    EXPECT_EQ(localizedCopy(child, "نعم", "Yes"), "Yes");
}
