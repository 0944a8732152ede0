#include "core/money/fils_money.h"

#include <gtest/gtest.h>

#include <limits>

using namespace tpos;

namespace {
struct KwdCase {
    const char* text;
    std::optional<Fils> fils;
    const char* why;
};
} // namespace

TEST(FilsMoney, ParseKwdReadsDinarText) {
    const KwdCase cases[] = {
        {"١٢٫٥", 12500, "Arabic-Indic digits with the Arabic decimal separator"},
        {"۳۰", 30000, "Persian digits"},
        {"٩٬٩٩٩٫٠٠١", 9999001, "Arabic thousands separator is dropped"},
        {" 1 250,75 ", 1250750, "blanks inside and around, comma as the decimal point"},
        {"1\u00a0250.5", 1250500, "a no-break space groups like a blank"},
        {"1,234", 1234, "a lone comma is a decimal point, not grouping"},
        {"1,234.5", 1234500, "comma and point together: commas are grouping"},
        {"0.0005", 1, "half up on the fourth decimal"},
        {"0.0004", 0, "below half on the fourth decimal"},
        {"0.00049", 0, "the fifth decimal never matters"},
        {"-0.0005", -1, "rounding on the magnitude, then the sign"},
        {"-1.0005", -1001, "rounding on the magnitude, then the sign"},
        {"1.23456", 1235, "three decimals kept, fourth rounds"},
        {"0.9995", 1000, "rounding carries into the dinar"},
        {"12", 12000, "whole dinars"},
        {"+3.1", 3100, "explicit plus sign, one decimal padded"},
        {"0.05", 50, "two decimals padded on the right"},
        {"-0", 0, "negative zero"},
        {".5", std::nullopt, "a digit is needed before the point"},
        {"5.", std::nullopt, "a point needs digits after it"},
        {"1.2.3", std::nullopt, "two points"},
        {"abc", std::nullopt, "not a number"},
        {"", std::nullopt, "empty"},
        {"   ", std::nullopt, "blank"},
        {"--1", std::nullopt, "two signs"},
        {"1e3", std::nullopt, "no exponent form"},
        {"\u0967\u0968", std::nullopt, "digits of other scripts are not read"},
        {"\uff11", std::nullopt, "full-width digits are not read"},
        {"9223372036854775.807", std::numeric_limits<Fils>::max(), "the largest amount"},
        {"9223372036854775.808", std::nullopt, "one fils too many"},
        {"99999999999999999999", std::nullopt, "whole part beyond 64 bits"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FilsMoney::parseKwd(QString::fromUtf8(c.text)), c.fils) << c.text << ": " << c.why;
        EXPECT_EQ(FilsMoney::parseKwd(Json(c.text)), c.fils) << c.text << " as JSON text: " << c.why;
    }
}

TEST(FilsMoney, ParseKwdReadsNumbersThroughTheirText) {
    EXPECT_EQ(FilsMoney::parseKwd(Json(2)), 2000) << "an integer counts dinars, not fils";
    EXPECT_EQ(FilsMoney::parseKwd(Json(1.5)), 1500);
    EXPECT_EQ(FilsMoney::parseKwd(Json(0.1)), 100) << "the shortest text of a real, not its binary expansion";
    EXPECT_EQ(FilsMoney::parseKwd(Json(12.345)), 12345);
    EXPECT_EQ(FilsMoney::parseKwd(Json(-7)), -7000);
    EXPECT_EQ(FilsMoney::parseKwd(Json(100.0)), 100000);
    EXPECT_EQ(FilsMoney::parseKwd(Json()), std::nullopt) << "null";
    EXPECT_EQ(FilsMoney::parseKwd(Json(true)), std::nullopt);
    EXPECT_EQ(FilsMoney::parseKwd(Json::object()), std::nullopt);
    EXPECT_EQ(FilsMoney::parseKwd(Json::array()), std::nullopt);
}

TEST(FilsMoney, ParseFilsTakesWholeFilsOnly) {
    const struct {
        Json value;
        std::optional<Fils> fils;
        const char* why;
    } cases[] = {
        {250, 250, "an integer as it is"},
        {-20, -20, "a negative integer"},
        {"250", 250, "integer text"},
        {"+1500", 1500, "explicit plus"},
        {"-20", -20, "negative text"},
        {"250.000", 250, "zero decimals are allowed"},
        {"1500.0", 1500, "one zero decimal"},
        {1500.0, 1500, "a whole real"},
        {"٢٥٠", 250, "Arabic-Indic digits"},
        {" 1 500 ", 1500, "blanks"},
        {"250.5", std::nullopt, "a fraction of a fils"},
        {1500.5, std::nullopt, "a real with a fraction"},
        {"", std::nullopt, "empty text"},
        {"abc", std::nullopt, "not a number"},
        {nullptr, std::nullopt, "null"},
        {"99999999999999999999", std::nullopt, "beyond 64 bits"},
        {"-9223372036854775808", std::numeric_limits<Fils>::min(), "the 64-bit minimum as text"},
        {"9223372036854775807", std::numeric_limits<Fils>::max(), "the 64-bit maximum as text"},
        {"9223372036854775808", std::nullopt, "one past the maximum"},
        {"-9223372036854775809", std::nullopt, "one past the minimum"},
        {Json(std::uint64_t{18446744073709551615u}), std::nullopt,
         "an unsigned integer beyond 64-bit signed"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FilsMoney::parseFils(c.value), c.fils) << c.value.dump() << ": " << c.why;
}

TEST(FilsMoney, ParseKwdReadsTheExtremesWithTheirSign) {
    EXPECT_EQ(FilsMoney::parseKwd(QStringLiteral("-9223372036854775.808")), std::numeric_limits<Fils>::min());
    EXPECT_EQ(FilsMoney::parseKwd(QStringLiteral("9223372036854775.807")), std::numeric_limits<Fils>::max());
    EXPECT_EQ(FilsMoney::parseKwd(QStringLiteral("9223372036854775.808")), std::nullopt);
    EXPECT_EQ(FilsMoney::parseKwd(QStringLiteral("-9223372036854775.809")), std::nullopt);
    EXPECT_EQ(FilsMoney::parseKwd(QStringLiteral("-1.0005")), -1001) << "rounded on the magnitude";
}

TEST(FilsMoney, FromFieldsPrefersTheFilsValue) {
    EXPECT_EQ(FilsMoney::fromFields(Json(), Json("1.5")), 1500) << "no fils value: the dinar value converted";
    EXPECT_EQ(FilsMoney::fromFields(Json("700"), Json("1.5")), 700) << "the fils value wins";
    EXPECT_EQ(FilsMoney::fromFields(Json("700.5"), Json("1.5")), 1500)
        << "an unreadable fils value falls back";
    EXPECT_EQ(FilsMoney::fromFields(Json("x"), Json("y")), std::nullopt);
}

TEST(FilsMoney, FormatsDinarsWithThreeDecimalsAndNoGrouping) {
    const struct {
        Fils fils;
        const char* text;
    } cases[] = {
        {1234, "1.234"},
        {5, "0.005"},
        {-1500, "-1.500"},
        {-5, "-0.005"},
        {0, "0.000"},
        {1234567890, "1234567.890"},
        {std::numeric_limits<Fils>::min(), "-9223372036854775.808"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FilsMoney::formatKwdValue(c.fils), QString::fromUtf8(c.text)) << c.fils;
    // One currency sign per language, the one beside every amount field.
    EXPECT_EQ(FilsMoney::formatKwd(1000, "en"), QStringLiteral("1.000 KWD"));
    EXPECT_EQ(FilsMoney::formatKwd(12500, "ar"), QStringLiteral("12.500 د.ك"));
    EXPECT_EQ(FilsMoney::formatKwd(-5, "ar"), QStringLiteral("-0.005 د.ك"));
    EXPECT_EQ(FilsMoney::currencySign("en"), QStringLiteral("KWD"));
    EXPECT_EQ(FilsMoney::currencySign("ar"), QStringLiteral("د.ك"));
}

TEST(FilsMoney, NormalizesNumericText) {
    EXPECT_EQ(FilsMoney::normalizeNumericText(QStringLiteral(" ١٬٢٣٤٫٥ ")), QStringLiteral("1234.5"));
    EXPECT_EQ(FilsMoney::normalizeNumericText(QStringLiteral("۱,۵")), QStringLiteral("1.5"));
    EXPECT_EQ(FilsMoney::normalizeNumericText(QStringLiteral("1\t2\n3")), QStringLiteral("123"));
}
