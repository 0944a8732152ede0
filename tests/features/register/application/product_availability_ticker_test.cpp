#include "features/catalog/models/pos_product_availability_registry.h"
#include "features/register/application/product_availability_ticker.h"

#include "support/qt_print.h"

#include <QDateTime>
#include <gtest/gtest.h>

using namespace tpos;

namespace {

UtcTime tickerUtc(int hour, int minute) {
    return UtcTime::fromQDateTime(QDateTime(QDate(2026, 3, 7), QTime(hour, minute), Qt::UTC));
}

// Breakfast is sold until 11:00; tea has no rule and keeps its own flag.
const char* kRecord = R"({
  "products": [{"id": "breakfast", "name": "Breakfast"}, {"id": "tea", "name": "Tea", "available": false}],
  "theme_tokens": {"product_availability": {"breakfast": {"schedules": [{"starts_at": "06:00", "ends_at": "11:00"}]}}}
})";

struct TickerFixture : ::testing::Test {
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(tickerUtc(10, 58));
    PosBootstrap loaded = PosBootstrap::fromJson(Json::parse(kRecord));
    std::optional<PosBootstrap> published;
    int publications = 0;
    ProductAvailabilityTicker ticker{clock, [this] { return std::optional(loaded); },
                                     [this] { return published; },
                                     [this](PosBootstrap next) {
                                         published = std::move(next);
                                         ++publications;
                                     }};

    void SetUp() override {
        PosProductAvailabilityRegistry::configure(loaded.themeTokens);
        published = withCurrentAvailability(loaded, PosProductAvailabilityRegistry::rules(), clock->now());
    }
    void TearDown() override { PosProductAvailabilityRegistry::configure(Json::object()); }
};

} // namespace

TEST_F(TickerFixture, PublishesOnlyWhenAvailabilityChanges) {
    ASSERT_TRUE(published->products[0].available());
    EXPECT_FALSE(published->products[1].available()) << "no rule: the row keeps its own flag";

    clock->advanceSeconds(30);
    EXPECT_FALSE(ticker.tick()) << "10:58:30, nothing changed";
    EXPECT_EQ(publications, 0);

    clock->set(tickerUtc(11, 0));
    EXPECT_TRUE(ticker.tick()) << "breakfast ends at 11:00";
    EXPECT_EQ(publications, 1);
    EXPECT_FALSE(published->products[0].available());
    EXPECT_FALSE(published->products[1].available());

    clock->advanceSeconds(30);
    EXPECT_FALSE(ticker.tick());
    EXPECT_EQ(publications, 1);
}

TEST_F(TickerFixture, StartsFromTheLoadedRecordNotFromWhatWasPublished) {
    // Someone else published changed stock; an availability change brings the loaded values back.
    published =
        published->copyWith({published->products[0].copyWith({.stockQuantity = 1}), published->products[1]});
    clock->set(tickerUtc(12, 0));
    ASSERT_TRUE(ticker.tick());
    EXPECT_FALSE(published->products[0].stockQuantity().has_value());
}

TEST_F(TickerFixture, NothingToDoWithoutARecord) {
    published.reset();
    clock->set(tickerUtc(12, 0));
    EXPECT_FALSE(ticker.tick());
}

TEST_F(TickerFixture, RunsEveryThirtySecondsAndRestarts) {
    EXPECT_EQ(ticker.interval(), 30'000);
    EXPECT_FALSE(ticker.isRunning());
    ticker.start();
    ticker.start();
    EXPECT_TRUE(ticker.isRunning());
    ticker.stop();
    EXPECT_FALSE(ticker.isRunning());
}

TEST(AvailabilityChanged, ComparesIdVariantAndFlagByPosition) {
    const PosBootstrap record = PosBootstrap::fromJson(Json::parse(kRecord));
    const auto& rows = record.products;
    EXPECT_FALSE(availabilityChanged(rows, rows));
    EXPECT_TRUE(availabilityChanged(rows, {rows[0]}));
    EXPECT_TRUE(availabilityChanged(rows, {rows[1], rows[0]}));
    EXPECT_TRUE(availabilityChanged(rows, {rows[0].copyWith({.available = false}), rows[1]}));
    EXPECT_FALSE(availabilityChanged(rows, {rows[0].copyWith({.stockQuantity = 4}), rows[1]}))
        << "stock is not availability";
}
