#include "features/catalog/models/pos_product_availability_registry.h"
#include "features/catalog/models/product_availability_rules.h"

#include "support/qt_print.h"

#include <QDateTime>
#include <gtest/gtest.h>

using namespace tpos;

namespace {

// 2026-03-06 is a Friday, 03-07 a Saturday, 03-08 a Sunday, 03-09 a Monday.
UtcTime utc(int day, int hour, int minute) {
    return UtcTime::fromQDateTime(QDateTime(QDate(2026, 3, day), QTime(hour, minute), Qt::UTC));
}

PosProduct productP(bool available = true) {
    Json object = Json::object();
    object["id"] = "p";
    object["available"] = available;
    return PosProduct::fromJson(object);
}

ProductAvailabilityRules rulesWith(const char* schedule, int offsetMinutes = 0) {
    Json tokens = Json::object();
    tokens["availability_timezone_offset_minutes"] = offsetMinutes;
    tokens["product_availability"]["p"]["schedules"] = Json::array({Json::parse(schedule)});
    return ProductAvailabilityRules::fromThemeTokens(tokens);
}

} // namespace

TEST(ProductAvailability, WeeklyWindows) {
    struct Case {
        const char* schedule;
        int offset;
        UtcTime at;
        bool available;
        const char* why;
    };
    const char* fridayNight = R"({"day_of_week":5,"starts_at":"22:00","ends_at":"02:00"})";
    const Case cases[] = {
        {fridayNight, 0, utc(6, 23, 0), true, "overnight: Friday evening"},
        {fridayNight, 0, utc(7, 1, 59), true, "overnight: Saturday small hours"},
        {fridayNight, 0, utc(7, 2, 0), false, "the end is exclusive"},
        {fridayNight, 0, utc(6, 21, 59), false, "before the start"},
        {fridayNight, 0, utc(6, 1, 0), false, "Friday's small hours belong to Thursday's night"},
        {R"({"starts_at":"22:00","ends_at":"02:00"})", 0, utc(9, 1, 0), true, "overnight every day"},
        {R"({"starts_at":"09:00","ends_at":"09:00"})", 0, utc(8, 3, 0), true,
         "equal start and end: the whole day"},
        {R"({"day_of_week":1,"starts_at":"09:00","ends_at":"09:00"})", 0, utc(8, 12, 0), false,
         "but only on its day"},
        {R"({"starts_at":"24:00","ends_at":"10:00"})", 0, utc(7, 9, 59), true,
         "hour 24 is no start: before 10:00"},
        {R"({"starts_at":"24:00","ends_at":"10:00"})", 0, utc(7, 10, 0), false, "and not after"},
        {R"({"starts_at":"9:5"})", 0, utc(7, 9, 5), true, "9:5 is minute 545"},
        {R"({"starts_at":"9:5"})", 0, utc(7, 9, 4), false, "one minute earlier"},
        {R"({"ends_at":"09:30:00"})", 0, utc(7, 9, 29), true, "seconds are ignored: minute 570"},
        {R"({"ends_at":"09:30:00"})", 0, utc(7, 9, 30), false, "end exclusive"},
        {R"({"starts_at":"0930","ends_at":"1000"})", 0, utc(7, 3, 0), true,
         "no colon: no bounds, so all day"},
        {R"({"starts_at":"10:00","ends_at":"12:00","is_available":"no"})", 0, utc(7, 11, 0), false,
         "switched off"},
        {R"({"day_of_week":7,"starts_at":"22:00","ends_at":"02:00"})", 0, utc(9, 1, 0), true,
         "day 7 is no weekday, yet its night runs into Monday"},
        {R"({"day_of_week":7,"starts_at":"22:00","ends_at":"02:00"})", 0, utc(8, 23, 0), false,
         "nor is it Sunday"},
        // Store time: Saturday 21:30 UTC is Sunday 00:30 three hours east.
        {R"({"day_of_week":0,"starts_at":"00:00","ends_at":"01:00"})", 180, utc(7, 21, 30), true,
         "the offset moves Saturday evening into Sunday"},
        {R"({"day_of_week":6,"starts_at":"18:00","ends_at":"23:59"})", 180, utc(7, 21, 30), false,
         "so Saturday's window is over"},
        {R"({"day_of_week":6,"starts_at":"18:00","ends_at":"23:59"})", -180, utc(8, 1, 0), true,
         "a negative offset moves Sunday's small hours back into Saturday"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rulesWith(c.schedule, c.offset).isAvailable(productP(), c.at), c.available) << c.why;
    }
}

TEST(ProductAvailability, StoreTimeAndOffset) {
    const auto rules = ProductAvailabilityRules::fromThemeTokens(
        Json::parse(R"({"availability_timezone_offset_minutes":" 180 "})"));
    EXPECT_EQ(rules.storeUtcOffsetMinutes(), 180) << "set even without rules; text accepted";
    const auto at = rules.storeTime(utc(7, 21, 30));
    EXPECT_EQ(at.weekday, 0);
    EXPECT_EQ(at.minute, 30);
    EXPECT_EQ(ProductAvailabilityRules::fromThemeTokens(
                  Json::parse(R"({"availability_timezone_offset_minutes":1e12})"))
                  .storeUtcOffsetMinutes(),
              840)
        << "an absurd offset is clamped to the widest real zone";
    EXPECT_EQ(ProductAvailabilityRules::fromThemeTokens(Json::parse("{}")).storeUtcOffsetMinutes(), 0);
}

TEST(ProductAvailability, RuleSwitchesDecideAlone) {
    const UtcTime noon = utc(7, 12, 0);
    struct Case {
        const char* rule;
        bool productFlag;
        bool available;
        const char* why;
    };
    const Case cases[] = {
        {R"({"is_active":true,"manual_available":"no","schedules":[{}]})", true, false, "manual switch off"},
        {R"({"is_active":"inactive"})", true, false, "rule switched off"},
        {R"({"schedules":[]})", false, true, "no schedules: available whatever the product says"},
        {R"({"schedules":"daily"})", false, true, "schedules that are not a list count as none"},
        {R"({"schedules":[{"starts_at":"13:00","ends_at":"14:00"},{"starts_at":"11:00","ends_at":"12:30"}]})",
         false, true, "any window matching is enough"},
    };
    for (const Case& c : cases) {
        Json tokens = Json::object();
        tokens["product_availability"]["p"] = Json::parse(c.rule);
        tokens["product_availability"]["q"] = "not an object";
        const auto rules = ProductAvailabilityRules::fromThemeTokens(tokens);
        EXPECT_EQ(rules.isAvailable(productP(c.productFlag), noon), c.available) << c.why;
        EXPECT_FALSE(rules.rules().contains(QStringLiteral("q")))
            << "entries that are not objects are skipped";
    }
    EXPECT_FALSE(ProductAvailabilityRules().isAvailable(productP(false), noon))
        << "no rule: the product's own flag";
    EXPECT_TRUE(ProductAvailabilityRules().isAvailable(productP(true), noon));
}

TEST(ProductAvailability, RegistryIsConfiguredPerLoad) {
    ManualClock clock(utc(7, 12, 0));
    PosProductAvailabilityRegistry::configure(
        Json::parse(R"({"product_availability":{"p":{"is_active":false}}})"));
    EXPECT_FALSE(PosProductAvailabilityRegistry::isAvailable(productP(), clock));
    PosProductAvailabilityRegistry::configure(Json::object());
    EXPECT_TRUE(PosProductAvailabilityRegistry::isAvailable(productP(), clock))
        << "the next load replaces the rules";
}
