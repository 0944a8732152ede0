#include "features/shift/application/shift_formats.h"

#include <gtest/gtest.h>

using namespace tpos;

// What the cashier may type as counted cash, and what it becomes.
TEST(ShiftFormatsTest, CountedCashReadsAsFilsOrNothing) {
    struct Case {
        QString text;
        std::optional<Fils> fils;
        const char* why;
    };
    const Case cases[] = {
        {QStringLiteral("0.000"), 0, "the initial text opens with a zero float"},
        {QStringLiteral("12.5"), 12500, "plain dinars"},
        {QStringLiteral("1,5"), 1500, "a comma as the decimal separator"},
        {QStringLiteral("1,234.5"), 1234500, "with a full stop the comma groups thousands"},
        {QStringLiteral("١٢٫٥"), 12500, "Arabic-Indic digits and the Arabic decimal separator"},
        {QStringLiteral("۱۰"), 10000, "Extended Arabic-Indic digits"},
        {QStringLiteral("1.2345"), 1235, "a fourth decimal rounds half up"},
        {QStringLiteral("1.2344"), 1234, "below half it is dropped"},
        {QStringLiteral("0.0005"), 1, "rounding reaches the first fils"},
        {QStringLiteral(" 7 "), 7000, "blanks around it"},
        {QStringLiteral("99999999999999"), Fils{99'999'999'999'999'000}, "the longest text the field takes"},
        {QStringLiteral("."), std::nullopt, "a lone full stop"},
        {QStringLiteral(","), std::nullopt, "a lone comma"},
        {QStringLiteral("٫"), std::nullopt, "a lone Arabic separator"},
        {QString(), std::nullopt, "an empty field"},
        {QStringLiteral("1.2.3"), std::nullopt, "two separators"},
        {QStringLiteral("-5"), std::nullopt, "a negative amount"},
        {QStringLiteral("12a"), std::nullopt, "letters"},
        {QStringLiteral("9999999999999999999"), std::nullopt, "more than fils can hold"},
        {QStringLiteral("9223372036854775.808"), std::nullopt, "just past the largest fils"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShiftFormats::parseNonNegativeFils(c.text), c.fils)
            << c.why << ": " << c.text.toStdString();
}

TEST(ShiftFormatsTest, TheAmountFieldTakesDigitsAndSeparatorsOnly) {
    const QRegularExpression& accepted = ShiftFormats::amountCharacters();
    for (const QString& text :
         {QStringLiteral("12.500"), QStringLiteral("١٢٫٥"), QStringLiteral("۱۲,۵"), QString()})
        EXPECT_TRUE(accepted.match(text).hasMatch()) << text.toStdString();
    for (const QString& text : {QStringLiteral("-1"), QStringLiteral("+1"), QStringLiteral("1 0"),
                                QStringLiteral("1e3"), QStringLiteral("٬")})
        EXPECT_FALSE(accepted.match(text).hasMatch()) << text.toStdString();
    EXPECT_EQ(ShiftFormats::amountText(50000), "50.000");
    EXPECT_EQ(ShiftFormats::amountText(0), "0.000");
}

TEST(ShiftFormatsTest, TimesAreLocalWithAsciiDigits) {
    const QTimeZone zone = QTimeZone(3 * 3600);
    const UtcTime time = UtcTime::parse(QStringLiteral("2026-12-14T21:05:00Z")).value();
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt)); // a locale with its own digits
    EXPECT_EQ(ShiftFormats::dateTime(time, zone), "2026-12-15 00:05");
    EXPECT_EQ(ShiftFormats::date(time, zone), "2026-12-15");
    EXPECT_EQ(ShiftFormats::time(time, zone), "00:05");
    QLocale::setDefault(before);
    EXPECT_EQ(ShiftFormats::dateTime(std::nullopt), "\u2014");
}

TEST(ShiftFormatsTest, ShortIds) {
    EXPECT_EQ(ShiftFormats::historyId(QStringLiteral(" 123 ")), "123");
    EXPECT_EQ(ShiftFormats::historyId(QStringLiteral("0f8c2a7e-3b1d-4e5f")), "0f8c2a7e");
    EXPECT_EQ(ShiftFormats::historyId(QStringLiteral("  ")), "\u2014");
    EXPECT_EQ(ShiftFormats::historyId(std::nullopt), "\u2014");
    EXPECT_EQ(ShiftFormats::shortInvoiceId(QStringLiteral("5f0c2a9e-11b2")), "5F0C2A");
    EXPECT_EQ(ShiftFormats::shortInvoiceId(QStringLiteral("a-b")), "AB");
}
