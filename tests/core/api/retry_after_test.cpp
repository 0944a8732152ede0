#include "core/api/api_client.h"
#include "core/api/retry_after.h"
#include "support/async_test.h"
#include "support/backoffice_fixture.h"

#include <gtest/gtest.h>

using namespace tpos;

// Retry-After in its two forms, delta-seconds and the three spellings of an HTTP-date, read against
// one instant; what asks for no wait, or cannot be read, gives none.
TEST(RetryAfter, ReadsSecondsAndHttpDates) {
    const UtcTime now = UtcTime::fromQDateTime(QDateTime(QDate(2026, 3, 1), QTime(12, 0, 0), Qt::UTC));
    struct Case {
        const char* value;
        std::optional<std::int64_t> seconds;
        const char* why;
    };
    const Case cases[] = {
        {"120", 120, "delta-seconds"},
        {" 30 ", 30, "blanks around it"},
        {"0", std::nullopt, "no wait at all"},
        {"99999999999999999999999", std::int64_t{1} << 31, "more digits than fit: the largest wait"},
        {"Sun, 01 Mar 2026 12:01:30 GMT", 90, "IMF-fixdate"},
        {"Sunday, 01-Mar-26 12:00:45 GMT", 45, "RFC 850, a two-digit year of this century"},
        {"Sun Mar  1 12:02:00 2026", 120, "asctime, the day padded with a blank"},
        {"sun, 01 mar 2026 12:00:10 GMT", 10, "month names in any case"},
        {"Sun, 01 Mar 2026 11:59:00 GMT", std::nullopt, "a date already past"},
        {"Sun, 01 Mar 2026 12:00:00 GMT", std::nullopt, "now"},
        {"Sun, 31 Feb 2026 12:00:00 GMT", std::nullopt, "a day that does not exist"},
        {"Sun, 01 Mar 2026 25:00:00 GMT", std::nullopt, "an hour that does not exist"},
        {"Sun, 01 Foo 2026 12:01:00 GMT", std::nullopt, "no month"},
        {"2026-03-01T12:01:00Z", std::nullopt, "ISO 8601 is no HTTP-date"},
        {"-5", std::nullopt, "a negative number"},
        {"1.5", std::nullopt, "a fraction"},
        {"soon", std::nullopt, "words"},
        {"", std::nullopt, "absent"},
    };
    for (const Case& c : cases) {
        const std::optional<std::chrono::seconds> wait = RetryAfter::wait(QByteArray(c.value), now);
        EXPECT_EQ(wait ? std::optional<std::int64_t>(wait->count()) : std::nullopt, c.seconds)
            << c.why << ": " << c.value;
    }
    EXPECT_EQ(RetryAfter::wait("Sun, 01 Mar 2026 12:00:10 GMT", now.addMillis(500)), std::chrono::seconds(10))
        << "part of a second left counts as a whole one";
}

using RetryAfterReplyTest = BackofficeFixture;

// The client keeps the reply's header lines, so a caller reads the server's Retry-After.
TEST_F(RetryAfterReplyTest, TheClientKeepsTheRepliesHeaders) {
    BackofficeReply locked =
        TestBackoffice::fail(429, QStringLiteral("too_many_attempts"), QStringLiteral("Slow down"));
    locked.headers.append({QByteArrayLiteral("Retry-After"), QByteArrayLiteral("42")});
    backoffice->script("POST", QStringLiteral("/api/pos/staff/verify-pin"), locked);
    const ApiHttpResponse response = await(
        client->send(QByteArrayLiteral("POST"), QStringLiteral("/api/pos/staff/verify-pin"), Json::object()));
    EXPECT_EQ(response.status, 429);
    EXPECT_EQ(response.header("retry-after"), "42") << "by its name in any case";
    EXPECT_EQ(response.header("X-Not-Sent"), "");
}
