#include "core/localization/ui_language.h"

#include <gtest/gtest.h>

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
