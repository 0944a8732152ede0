#include "core/money/tafkeet.h"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>

using namespace tpos;

TEST(Tafkeet, SpellsNumbersByGroupAndScale) {
    const struct {
        std::int64_t number;
        const char* words;
        const char* why;
    } cases[] = {
        {0, "صفر", "zero"},
        {10, "عشرة", "ten is the first teen"},
        {15, "خمسة عشر", "teen"},
        {21, "واحد و عشرون", "ones before tens"},
        {100, "مئة", "round hundred"},
        {110, "مئة و عشرة", "hundred and ten"},
        {115, "مئة و خمسة عشر", "hundred and a teen"},
        {345, "ثلاثمائة و خمسة و أربعون", "hundreds, ones, tens"},
        {1000, "ألف", "one thousand: the scale word alone"},
        {2000, "ألفان", "two thousand: dual alone"},
        {3000, "ثلاثة آلاف", "3 to 10 take the plural"},
        {10000, "عشرة آلاف", "10 still takes the plural"},
        {11000, "أحد عشر ألف", "11 and above take the singular"},
        {2500, "ألفان و خمسمائة", "groups joined"},
        {101000, "مئة و واحد ألف", "101 takes the singular"},
        {1000001, "مليون و واحد", "empty middle group adds nothing"},
        {2000000, "مليونان", "dual million"},
        {5000000000, "خمسة مليارات", "plural billions"},
        {999999999999,
         "تسعمائة و تسعة و تسعون مليار و تسعمائة و تسعة و تسعون مليون و تسعمائة و تسعة و تسعون ألف "
         "و تسعمائة و تسعة و تسعون",
         "largest supported"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Tafkeet::integerToArabic(c.number), QString::fromUtf8(c.words))
            << c.number << ": " << c.why;
    }
    EXPECT_THROW(Tafkeet::integerToArabic(1000000000000), std::out_of_range);
    EXPECT_THROW(Tafkeet::integerToArabic(-1), std::out_of_range);
}

TEST(Tafkeet, SpellsAmountsInTheirCurrency) {
    const struct {
        double amount;
        const char* code;
        const char* phrase;
        const char* why;
    } cases[] = {
        {0, "KWD", "فقط صفر دينار لا غير", "nothing to pay"},
        {0.5, "KWD", "فقط خمسمائة فلساً لا غير", "fils only"},
        {1.001, "KWD", "فقط دينار واحد و فلس واحد لا غير", "one and one"},
        {2.002, "KWD", "فقط ديناران و فلسان لا غير", "duals"},
        {3.003, "KWD", "فقط ثلاثة دنانير و ثلاثة فلس لا غير", "3 to 10"},
        {12.345, "KWD", "فقط اثنا عشر ديناراً و ثلاثمائة و خمسة و أربعون فلساً لا غير", "11 and above"},
        {1.234, "KWD", "فقط دينار واحد و مئتان و أربعة و ثلاثون فلساً لا غير", "inexact real still 234 fils"},
        {2, " kwd ", "فقط ديناران لا غير", "code trimmed and upper-cased"},
        {1000, "KWD", "فقط ألف ديناراً لا غير", "large counts take the accusative singular"},
        {5, "K.W.D", "فقط خمسة دنانير لا غير", "the dotted dinar code"},
        {1.9999, "KWD", "فقط ديناران لا غير", "a remainder that rounds to a whole dinar is carried"},
        {1.5, "SAR", "فقط واحد ريال سعودي و خمسون هللة لا غير", "cents-style sub-unit"},
        {4.05, "SAR", "فقط أربعة ريالات سعودية و خمسة هللات لا غير", "plural unit and sub-unit"},
        {0, "USD", "فقط صفر دولار أمريكي لا غير", "zero takes the singular name"},
        {7, "EUR", "فقط سبعة يورو لا غير", "euro has one form"},
        {3, "XYZ", "فقط ثلاثة XYZ لا غير", "unknown code names itself"},
        {3.25, "xyz", "فقط ثلاثة XYZ و خمسة و عشرون جزء لا غير", "unknown sub-unit"},
        {1, "SYP", "فقط ليرة سورية واحدة لا غير", "pound, one"},
        {1.5, "SYP", "فقط ليرتان سوريتان لا غير", "whole pounds, halves away from zero"},
        {3.4, "SYP", "فقط ثلاثة ليرات سورية لا غير", "plural pounds"},
        {0, "SYP", "فقط صفر ليرة سورية لا غير", "zero pounds"},
        {25, "SYP", "فقط خمسة و عشرون ليرة سورية لا غير", "11 and above"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Tafkeet::convert(c.amount, QString::fromUtf8(c.code)), QString::fromUtf8(c.phrase))
            << c.amount << " " << c.code << ": " << c.why;
    }
}

TEST(Tafkeet, RefusesAmountsItCannotSpell) {
    for (const char* code : {"KWD", "SYP", "USD"}) {
        EXPECT_THROW(Tafkeet::convert(-1, QString::fromLatin1(code)), std::out_of_range) << code;
        EXPECT_THROW(Tafkeet::convert(1e12, QString::fromLatin1(code)), std::out_of_range) << code;
        EXPECT_THROW(Tafkeet::convert(std::numeric_limits<double>::quiet_NaN(), QString::fromLatin1(code)),
                     std::out_of_range)
            << code;
    }
}
