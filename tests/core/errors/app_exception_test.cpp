#include "core/errors/app_exception.h"
#include "core/errors/app_logger.h"

#include <gtest/gtest.h>

using namespace tpos;

TEST(AppException, MessageOnlyDefaults) {
    const AppException error(QStringLiteral("تعذر الاتصال"));
    EXPECT_EQ(error.type(), AppExceptionType::unknown);
    EXPECT_FALSE(error.statusCode().has_value());
    EXPECT_FALSE(error.code().has_value());
    EXPECT_FALSE(error.details().has_value());
    EXPECT_EQ(error.toString(), QStringLiteral("تعذر الاتصال")) << "the text form is the message alone";
    EXPECT_EQ(errorDisplayText(error), QStringLiteral("تعذر الاتصال"));
}

TEST(AppException, DisplayTextDropsKnownPrefixes) {
    struct Case {
        const char* raw;
        const char* shown;
    };
    const Case cases[] = {
        {"Exception: a", "a"},    {"StateError: b", "b"},   {"FormatException: c", "c"},
        {"AppException: d", "d"}, {"Other: e", "Other: e"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(errorDisplayText(std::runtime_error(c.raw)), QString::fromUtf8(c.shown));
}

TEST(AppLogger, WritesPrefixedLinesWithFields) {
    QStringList lines;
    AppLogger::setSink([&](const QString& line) { lines << line; });
    AppLogger::log(QString());
    AppLogger::event(QStringLiteral("auth.session.restore"), {{"secure", "true"}, {"memory", "null"}});
    AppLogger::setSink(nullptr);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], QStringLiteral("[tarvelo_pos] ")) << "an empty message still has its prefix";
    EXPECT_EQ(lines[1], QStringLiteral("[tarvelo_pos] auth.session.restore secure=true memory=null"));
}
