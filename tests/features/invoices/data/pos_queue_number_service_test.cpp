#include "features/invoices/data/pos_queue_number_service.h"

#include "core/errors/app_exception.h"
#include "core/offline/box_offline_store.h"
#include "core/offline/memory_offline_store.h"
#include "core/storage/secure_store.h"
#include "support/async_test.h"
#include "support/failing_offline_store.h"
#include "support/qt_print.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <stdexcept>

using namespace tpos;
using tpos::testing::FailingOfflineStore;
using tpos::testing::StoreCall;
using namespace std::chrono_literals;

namespace {

UtcTime queueUtc(int year, int month, int day, int hour = 12, int minute = 0) {
    return UtcTime::fromQDateTime(QDateTime(QDate(year, month, day), QTime(hour, minute), Qt::UTC));
}

struct QueueNumberTest : ::testing::Test {
    std::shared_ptr<FailingOfflineStore> store = std::make_shared<FailingOfflineStore>();
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(queueUtc(2026, 1, 1));
    // A fixed-offset zone for the device, never the machine's.
    QTimeZone deviceZone{3 * 3600};

    void storeSettings(const char* offlineSettings) {
        Json context = Json::object();
        context["offline_settings"] = Json::parse(offlineSettings);
        await(store->put(QStringLiteral("bootstrap"), QStringLiteral("active"), context));
    }
    PosQueueNumberService service() { return PosQueueNumberService(store, clock, deviceZone); }
    PosQueueNumberAllocation allocate(const QString& device = QStringLiteral("12")) {
        auto s = service();
        return await(s.allocate(device));
    }
    Json metadata(const char* key) { return await(store->getMetadata(QString::fromLatin1(key))); }
    QString failureCode(const QString& device = QStringLiteral("12")) {
        try {
            allocate(device);
        } catch (const AppException& error) {
            EXPECT_EQ(error.type(), AppExceptionType::validation);
            EXPECT_FALSE(error.message().isEmpty());
            return error.code().value_or(QString());
        }
        return QStringLiteral("<no failure>");
    }
};

} // namespace

TEST_F(QueueNumberTest, NumbersPerDeviceAndBusinessDay) {
    storeSettings(R"({"queue_device_id":12,"queue_ticket_slot":1,"queue_timezone_offset_minutes":0})");
    EXPECT_EQ(allocate(), (PosQueueNumberAllocation{"26001-T001-00001", "2026-01-01", 1}));
    EXPECT_EQ(allocate(QStringLiteral(" 12 ")).queueNumber, QStringLiteral("26001-T001-00002"))
        << "the device id is trimmed";
    EXPECT_EQ(metadata("pos_queue_sequence:12:2026-01-01"), 2);
    EXPECT_EQ(metadata("pos_queue_last_business_date:12"), "2026-01-01");
    EXPECT_GE(store->calls(StoreCall::Kind::flush), 2) << "every number is durable before it is handed out";

    clock->set(queueUtc(2026, 1, 2, 0, 5));
    EXPECT_EQ(allocate().queueNumber, QStringLiteral("26002-T001-00001")) << "a new business day starts at 1";
    EXPECT_EQ(metadata("pos_queue_last_business_date:12"), "2026-01-02");
    EXPECT_EQ(metadata("pos_queue_sequence:12:2026-01-01"), 2) << "earlier days are kept";

    storeSettings(R"({"queue_device_id":"12","queue_ticket_slot":"3","queue_timezone_offset_minutes":0})");
    await(store->setMetadata(QStringLiteral("pos_queue_sequence:12:2024-12-31"), 56));
    await(
        store->setMetadata(QStringLiteral("pos_queue_last_business_date:12"), QStringLiteral("2024-12-31")));
    clock->set(queueUtc(2024, 12, 31));
    EXPECT_EQ(allocate().queueNumber, QStringLiteral("24366-T003-00057")) << "day 366 of a leap year";
}

TEST_F(QueueNumberTest, DeviceAndSlotAreRequired) {
    storeSettings(R"({"queue_device_id":12,"queue_ticket_slot":1})");
    for (const char* device : {"0", "-3", "abc", "", "12.5"}) {
        EXPECT_EQ(failureCode(QString::fromLatin1(device)), QStringLiteral("pos_device_identity_required"))
            << device;
    }

    struct Case {
        const char* settings;
        const char* why;
    };
    const Case cases[] = {
        {R"({"queue_device_id":12,"queue_ticket_slot":0})", "slot 0"},
        {R"({"queue_device_id":12,"queue_ticket_slot":10})", "slot 10"},
        {R"({"queue_device_id":12})", "no slot"},
        {R"({"queue_device_id":12,"queue_ticket_slot":"two"})", "an unreadable slot"},
        {R"({"queue_device_id":13,"queue_ticket_slot":1})", "settings issued to another device"},
        {R"({"queue_ticket_slot":1})", "settings issued to no device"},
        {R"("slot 1")", "settings that are not an object"},
    };
    for (const Case& c : cases) {
        storeSettings(c.settings);
        EXPECT_EQ(failureCode(), QStringLiteral("pos_ticket_slot_required")) << c.why;
    }
    await(store->remove(QStringLiteral("bootstrap"), QStringLiteral("active")));
    EXPECT_EQ(failureCode(), QStringLiteral("pos_ticket_slot_required")) << "no register context stored";
    EXPECT_TRUE(metadata("pos_queue_last_business_date:12").is_null()) << "failures write nothing";
}

TEST_F(QueueNumberTest, BusinessDateFollowsTheOffset) {
    struct Case {
        const char* settings;
        UtcTime now;
        const char* date;
        const char* why;
    };
    const Case cases[] = {
        {R"({"queue_timezone_offset_minutes":180})", queueUtc(2026, 3, 31, 22, 30), "2026-04-01",
         "22:30 UTC is 1 April at +3"},
        {R"({"queue_timezone_offset_minutes":900})", queueUtc(2026, 3, 31, 9, 30), "2026-03-31",
         "900 is taken as 840"},
        {R"({"queue_timezone_offset_minutes":-900})", queueUtc(2026, 3, 31, 14, 30), "2026-03-31",
         "-900 is taken as -840"},
        {R"({"queue_timezone_offset_minutes":null,"timezone_offset_minutes":180})",
         queueUtc(2026, 3, 31, 22, 30), "2026-04-01", "null passes on to the next key"},
        {R"({"business_timezone_offset_minutes":"-60"})", queueUtc(2026, 4, 1, 0, 30), "2026-03-31",
         "text, negative"},
        {R"({"queue_timezone_offset_minutes":"soon","timezone_offset_minutes":0})",
         queueUtc(2026, 4, 1, 22, 30), "2026-04-02",
         "an unreadable offset means none: the device's own zone (+3) decides"},
        {R"({})", queueUtc(2026, 4, 2, 21, 0), "2026-04-03", "no offset: the device's zone"},
    };
    for (const Case& c : cases) {
        // Each case on a fresh device: dates go back and forth.
        store = std::make_shared<FailingOfflineStore>();
        Json settings = Json::parse(c.settings);
        settings["queue_device_id"] = 12;
        settings["queue_ticket_slot"] = 1;
        storeSettings(settings.dump().c_str());
        clock->set(c.now);
        EXPECT_EQ(allocate().businessDate, QString::fromLatin1(c.date)) << c.why;
    }
}

TEST_F(QueueNumberTest, SequenceSeed) {
    struct Case {
        const char* seedDate;
        int seed;
        int stored;
        int expected;
        const char* why;
    };
    const Case cases[] = {
        {"2026-01-01", 250, 0, 251, "seed for today"},
        {"2026-01-01", 250, 300, 301, "the stored sequence is further"},
        {"2025-12-31", 250, 0, 1, "a seed for another day is ignored"},
        {"2026-01-01", 200000, 0, 100000, "the seed is clamped to 99999, and the next is over the limit"},
    };
    for (const Case& c : cases) {
        store = std::make_shared<FailingOfflineStore>();
        Json settings =
            Json::parse(R"({"queue_device_id":12,"queue_ticket_slot":1,"queue_timezone_offset_minutes":0})");
        settings["queue_business_date"] = c.seedDate;
        settings["queue_sequence_seed"] = c.seed;
        storeSettings(settings.dump().c_str());
        if (c.stored) await(store->setMetadata(QStringLiteral("pos_queue_sequence:12:2026-01-01"), c.stored));
        if (c.expected > PosQueueNumberService::maxSequence) {
            EXPECT_EQ(failureCode(), QStringLiteral("pos_queue_daily_limit_reached")) << c.why;
        } else {
            EXPECT_EQ(allocate().sequence, c.expected) << c.why;
        }
    }
}

TEST_F(QueueNumberTest, RefusalsLeaveTheStoredValuesAlone) {
    storeSettings(R"({"queue_device_id":12,"queue_ticket_slot":1,"queue_timezone_offset_minutes":0})");
    await(store->setMetadata(QStringLiteral("pos_queue_sequence:12:2026-01-01"), 99999));
    EXPECT_EQ(failureCode(), QStringLiteral("pos_queue_daily_limit_reached"));
    EXPECT_EQ(metadata("pos_queue_sequence:12:2026-01-01"), 99999);
    EXPECT_TRUE(metadata("pos_queue_last_business_date:12").is_null());

    await(
        store->setMetadata(QStringLiteral("pos_queue_last_business_date:12"), QStringLiteral("2026-03-02")));
    clock->set(queueUtc(2026, 3, 1));
    EXPECT_EQ(failureCode(), QStringLiteral("pos_device_clock_moved_backwards"));
    EXPECT_EQ(metadata("pos_queue_last_business_date:12"), "2026-03-02");
    EXPECT_TRUE(metadata("pos_queue_sequence:12:2026-03-01").is_null());
}

TEST_F(QueueNumberTest, NeverTheSameNumberTwiceAcrossARestart) {
    // The real encrypted box files in a temporary folder: the program stops and starts again.
    QTemporaryDir dir;
    MemorySecureStore secure;
    auto open = [&] {
        return std::make_shared<BoxOfflineStore>(await(OfflineDatabase::open(secure, dir.path())));
    };
    QStringList numbers;
    {
        auto boxes = open();
        Json context = Json::object();
        context["offline_settings"] =
            Json::parse(R"({"queue_device_id":12,"queue_ticket_slot":1,"queue_timezone_offset_minutes":0})");
        await(boxes->put(QStringLiteral("bootstrap"), QStringLiteral("active"), context));
        PosQueueNumberService before(boxes, clock, deviceZone);
        numbers << await(before.allocate(QStringLiteral("12"))).queueNumber;
        numbers << await(before.allocate(QStringLiteral("12"))).queueNumber;
    }
    {
        auto boxes = open();
        PosQueueNumberService after(boxes, clock, deviceZone);
        clock->advanceSeconds(-3600); // the clock set back within the same business day
        numbers << await(after.allocate(QStringLiteral("12"))).queueNumber;
    }
    EXPECT_EQ(numbers, (QStringList{"26001-T001-00001", "26001-T001-00002", "26001-T001-00003"}));
}

TEST_F(QueueNumberTest, AllocationsRunOneAfterAnotherAcrossServices) {
    storeSettings(R"({"queue_device_id":12,"queue_ticket_slot":1,"queue_timezone_offset_minutes":0})");
    store->delay = 2ms; // each step yields, so unchained allocations would read the same sequence
    store->delayMetadata = true;
    PosQueueNumberService first(store, clock, deviceZone);
    PosQueueNumberService second(store, clock, deviceZone);
    auto a = first.allocate(QStringLiteral("12"));
    auto b = second.allocate(QStringLiteral("13")); // no slot for device 13: fails in turn
    auto c = second.allocate(QStringLiteral("12"));
    auto d = first.allocate(QStringLiteral("12"));
    EXPECT_EQ(await(std::move(a)).sequence, 1);
    EXPECT_THROW(await(std::move(b)), AppException);
    EXPECT_EQ(await(std::move(c)).sequence, 2) << "a failed allocation does not hold the others up";
    EXPECT_EQ(await(std::move(d)).sequence, 3);
}

TEST_F(QueueNumberTest, AStorageErrorAfterTheSequenceIsStoredConsumesTheNumber) {
    storeSettings(R"({"queue_device_id":12,"queue_ticket_slot":1,"queue_timezone_offset_minutes":0})");
    store->beforeCall = [](const StoreCall& call) {
        if (call.is(StoreCall::Kind::setMetadata, QStringLiteral("pos_queue_last_business_date:12")))
            throw std::runtime_error("disk full");
    };
    {
        auto s = service();
        EXPECT_THROW(await(s.allocate(QStringLiteral("12"))), std::runtime_error);
    }
    store->beforeCall = nullptr;
    EXPECT_EQ(allocate().sequence, 2) << "number 1 may have been seen: it is not handed out again";
}

TEST_F(QueueNumberTest, ProvidedOverTheOfflineStore) {
    storeSettings(R"({"queue_device_id":12,"queue_ticket_slot":4})");
    ProviderContainer container;
    container.overrideWith<OfflineStore>(offlineStoreProvider, store);
    auto service = container.read(posQueueNumberServiceProvider);
    EXPECT_EQ(service, container.read(posQueueNumberServiceProvider)) << "one instance";
    EXPECT_TRUE(
        await(service->allocate(QStringLiteral("12"))).queueNumber.contains(QStringLiteral("-T004-")));
}
