#include "core/utils/utc_time.h"

#include <gtest/gtest.h>

using namespace tpos;

TEST(UtcTime, FormatsMillisecondsAndMicrosecondsOnlyWhenNeeded) {
    struct Case {
        std::int64_t micros;
        const char* text;
        const char* why;
    };
    const Case cases[] = {
        {0, "1970-01-01T00:00:00.000Z", "the epoch"},
        {1714557600123000, "2024-05-01T10:00:00.123Z", "whole milliseconds: three digits"},
        {1714557600123456, "2024-05-01T10:00:00.123456Z", "microseconds kept when not zero"},
        {-1000, "1969-12-31T23:59:59.999Z", "before the epoch rounds down"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UtcTime::fromMicros(c.micros).toIsoString(), QString::fromUtf8(c.text)) << c.why;
}

TEST(UtcTime, ParsesAnyIsoText) {
    struct Case {
        const char* text;
        std::int64_t micros;
        const char* why;
    };
    const Case cases[] = {
        {"2024-05-01T10:00:00.123456Z", 1714557600123456, "microseconds"},
        {"2024-05-01T10:00:00Z", 1714557600000000, "no fraction"},
        {"2024-05-01 10:00:00.5Z", 1714557600500000, "blank separator, one fraction digit"},
        {"2024-05-01T13:00:00+03:00", 1714557600000000, "offset with colon"},
        {"2024-05-01T13:00:00+0300", 1714557600000000, "offset without colon"},
        {"2024-05-01T10:00:00.1234567Z", 1714557600123456, "nanoseconds cut to microseconds"},
        {"  2024-05-01T10:00:00Z ", 1714557600000000, "surrounding blanks"},
        {"2024-05-01T10:00:00.123Z", 1714557600123000, "the form this program writes"},
        {"1969-12-31T23:59:59.999Z", -1000, "written before the epoch"},
        {"2024-05-01T24:00:00.000Z", 1714608000000000, "midnight written as hour 24"},
        {"2024-05-01T10:00:00.123z", 1714557600123000, "a small z"},
    };
    for (const auto& c : cases) {
        const auto parsed = UtcTime::parse(QString::fromUtf8(c.text));
        ASSERT_TRUE(parsed.has_value()) << c.why;
        EXPECT_EQ(parsed->micros(), c.micros) << c.why;
    }
}

TEST(UtcTime, RejectsWhatIsNotATime) {
    for (const char* text : {"", "yesterday", "2024-13-01T00:00:00Z", "2024-02-30", "2024-05-01T25:00:00Z",
                             "2024-02-30T10:00:00.000Z", "2024-05-01T10:60:00.000Z",
                             "2024-05-01T1O:00:00.000Z", "2024-05-01T24:00:01.000Z"}) {
        EXPECT_FALSE(UtcTime::parse(QString::fromUtf8(text)).has_value()) << text;
    }
}

TEST(UtcTime, RoundTripsThroughText) {
    const auto time = UtcTime::fromMicros(1733000000654321);
    EXPECT_EQ(UtcTime::parse(time.toIsoString()), time);
}
