#include "core/errors/app_exception.h"
#include "core/errors/app_logger.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <thread>
#include <vector>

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

// Boxes open on worker threads and log from there: a sink that collects lines into a plain list
// must get every line whole, one at a time.
TEST(AppLogger, LinesFromSeveralThreadsReachTheSinkOneAtATime) {
    std::vector<std::string> lines;
    AppLogger::setSink([&](const QString& line) { lines.push_back(line.toStdString()); });
    constexpr int threads = 6;
    constexpr int perThread = 5000;
    std::vector<std::thread> loggers;
    for (int t = 0; t < threads; ++t)
        loggers.emplace_back([t] {
            for (int n = 0; n < perThread; ++n)
                AppLogger::event(QStringLiteral("box.opened"), {{"thread", QString::number(t)}});
        });
    for (std::thread& logger : loggers)
        logger.join();
    AppLogger::setSink(nullptr);
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(threads * perThread));
    std::map<std::string, int> counts;
    for (const std::string& line : lines)
        ++counts[line];
    for (int t = 0; t < threads; ++t)
        EXPECT_EQ(counts["[tarvelo_pos] box.opened thread=" + std::to_string(t)], perThread) << t;
}
