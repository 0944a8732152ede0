#include "core/localization/app_localizations.h"
#include "core/localization/translation_table.h"
#include "core/localization/ui_language.h"

#include <gtest/gtest.h>

using namespace tpos;

TEST(AppLocalizations, LooksUpTheChosenLanguageAndFallsBackToArabic) {
    struct Case {
        const char* language;
        const char* cash;
        const char* why;
    };
    const Case cases[] = {
        {"ar", "نقدي", "Arabic table"},
        {"en", "Cash", "English table"},
        {"fr", "نقدي", "a language without a table translates as Arabic"},
        {"", "نقدي", "no language code at all"},
        {"EN", "نقدي", "codes are lower-case; anything else has no table"},
    };
    for (const Case& c : cases) {
        const AppLocalizations texts{QString::fromUtf8(c.language)};
        EXPECT_EQ(texts.t("cash"), QString::fromUtf8(c.cash)) << c.why;
        EXPECT_EQ(texts.cash(), texts.t("cash")) << c.why;
        EXPECT_EQ(texts.t("noSuchKey"), "noSuchKey") << "an unknown key shows itself: " << c.why;
        EXPECT_EQ(texts.t(""), "") << c.why;
    }
    EXPECT_TRUE(AppLocalizations::isSupported("ar"));
    EXPECT_TRUE(AppLocalizations::isSupported("en"));
    EXPECT_FALSE(AppLocalizations::isSupported("fr"));
}

TEST(AppLocalizations, NamedGettersReturnTheirKeysText) {
    const AppLocalizations english{"en"};
    const AppLocalizations arabic{"ar"};
    EXPECT_EQ(english.phone(), "Phone Number") << "phone reads the phoneLabel key";
    EXPECT_EQ(arabic.phone(), "رقم الهاتف");
    EXPECT_EQ(english.registerLabel(), english.t("register"));
    EXPECT_EQ(arabic.shiftRequired(), "يجب فتح الوردية قبل البيع");
    EXPECT_EQ(english.productNotFound(), "Product not found");
    EXPECT_EQ(english.add(), english.t("add"));
    EXPECT_EQ(english.waiter(), english.t("waiter"));
    EXPECT_EQ(arabic.otherEmployeeShiftOpenTitle(), "وردية موظف آخر مفتوحة");
}

TEST(AppLocalizations, ReplacesTheNameInTheOtherEmployeeMessage) {
    EXPECT_EQ(
        AppLocalizations("en").otherEmployeeShiftOpenMessage("Sara"),
        "This shift is open by Sara. Any new invoice will be recorded under the same shift. Do you want "
        "to continue?");
    EXPECT_EQ(AppLocalizations("ar").otherEmployeeShiftOpenMessage("سارة"),
              "هذه الوردية مفتوحة بواسطة سارة. أي فاتورة جديدة ستُسجل ضمن نفس الوردية. هل تريد المتابعة؟");
    // The name is inserted as plain text, never read as a placeholder itself.
    EXPECT_EQ(AppLocalizations("en").otherEmployeeShiftOpenMessage("{name}").count("{name}"), 1);
    EXPECT_EQ(AppLocalizations("en").otherEmployeeShiftOpenMessage("").count("{name}"), 0);
}

TEST(AppLocalizations, ScreenTextsAreArabicOnlyForArabic) {
    struct Case {
        const char* language;
        const char* expected;
    };
    for (const Case& c : {Case{"ar", "إغلاق الفاتورة"}, Case{"en", "Close invoice"},
                          Case{"fr", "Close invoice"}, Case{"", "Close invoice"}}) {
        EXPECT_EQ(TranslationTable::screenText("closeInvoice", QString::fromUtf8(c.language)),
                  QString::fromUtf8(c.expected))
            << c.language;
    }
    EXPECT_EQ(AppLocalizations("en").appTitle(), "Tarvelo POS")
        << "the program's name in the interface language";
    EXPECT_EQ(AppLocalizations("ar").appTitle(), QStringLiteral("تارفيلو POS"));
}
