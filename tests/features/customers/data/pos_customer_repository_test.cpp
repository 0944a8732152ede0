#include "features/customers/data/pos_customer_repository.h"

#include "core/errors/app_exception.h"
#include "core/offline/memory_offline_store.h"
#include "core/utils/json_read.h"
#include "support/async_test.h"
#include "support/failing_offline_store.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace tpos;
using tpos::testing::FailingOfflineStore;

namespace {

const UtcTime kStart = UtcTime::fromMillis(1'760'000'000'000);

} // namespace

TEST(PosCustomerTest, PhoneSearchKeys) {
    struct Case {
        const char* phone;
        const char* key;
        const char* why;
    };
    const Case cases[] = {
        {"+965 5555-1234", "55551234", "country code with plus, spaces and dashes"},
        {"96555551234", "55551234", "country code without plus"},
        {"55551234", "55551234", "local number"},
        {"٩٦٥٥٥٥٥١٢٣٤", "55551234", "Arabic-Indic digits"},
        {"۵۵۵۵۱۲۳۴", "55551234", "Extended Arabic-Indic digits"},
        {"0096555551234", "0096555551234", "00 prefix: 13 digits kept"},
        {"9655555123", "9655555123", "10 digits kept"},
        {"965555512345", "965555512345", "12 digits kept"},
        {"abc", "", "no digit"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PosCustomer::phoneSearchKey(QString::fromUtf8(c.phone)), QString::fromUtf8(c.key)) << c.why;
    EXPECT_EQ(PosCustomer::normalizePhone(QString::fromUtf8("+٩٦٥ 1-2")), "+96512");
}

TEST(PosCustomerTest, ReadsLenientlyAndRoundTrips) {
    const Json stored = Json::parse(R"({"uuid": 7, "name": "Sara", "phone": "+965 1", "server_id": 3,
        "addresses": [{"uuid": "a1", "title": "home", "address_line_1": "Block 4"}, {"uuid": "a2"}, "x",
                      {"address_line_1": "no id"}],
        "updated_at": "2026-01-02T03:04:05.000006Z"})");
    const PosCustomer customer = PosCustomer::fromJson(stored);
    EXPECT_EQ(customer.uuid, "7");
    ASSERT_EQ(customer.addresses.size(), 1u) << "addresses without uuid or line dropped";
    EXPECT_EQ(customer.addresses[0].updatedAt, UtcTime::fromMicros(0)) << "missing time: 1970";
    EXPECT_EQ(PosCustomer::fromJson(customer.toJson()), customer);
    EXPECT_FALSE(customer.toJson().contains("server_id"));
    EXPECT_THROW(PosCustomer::fromJson(Json{{"uuid", "x"}, {"addresses", "home"}}), JsonTypeError);
}

class PosCustomerRepositoryTest : public ::testing::Test {
protected:
    std::shared_ptr<FailingOfflineStore> store = std::make_shared<FailingOfflineStore>();
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(kStart);
    int ids = 0;
    std::shared_ptr<OfflineQueue> queue = std::make_shared<OfflineQueue>(
        store, [this] { return QStringLiteral("q-%1").arg(++ids); }, clock);
    PosCustomerRepository customers{store, queue, [this] { return QStringLiteral("id-%1").arg(++ids); },
                                    clock};

    PosCustomer save(const char* phone, const char* name = "", const char* line = "",
                     const char* label = "") {
        clock->advanceSeconds(1);
        return await(customers.save(QString::fromUtf8(phone), QString::fromUtf8(name),
                                    QString::fromUtf8(line), QString::fromUtf8(label)));
    }
    std::vector<OfflineQueueEntry> entries() { return await(queue->all()); }
};

TEST_F(PosCustomerRepositoryTest, SaveCreatesThenUpdatesTheCustomerFoundByKey) {
    const PosCustomer first = save("55551234", "  Sara ", " Block 4, Street 2 ", "home");
    EXPECT_EQ(first.name, "Sara");
    ASSERT_EQ(first.addresses.size(), 1u);
    EXPECT_EQ(first.addresses[0].title, "home");
    EXPECT_EQ(first.addresses[0].addressLine1, "Block 4, Street 2");

    const PosCustomer second = save(" +965 5555 1234 ", "", "block 4, street 2", "");
    EXPECT_EQ(second.uuid, first.uuid) << "same key: same customer";
    EXPECT_EQ(second.phone, "+965 5555 1234") << "the latest phone as entered, trimmed";
    EXPECT_EQ(second.name, "Sara") << "an empty name keeps the old";
    ASSERT_EQ(second.addresses.size(), 1u) << "same line in other case replaces the address";
    EXPECT_EQ(second.addresses[0].uuid, first.addresses[0].uuid);
    EXPECT_EQ(second.addresses[0].title, "home") << "empty label keeps the title";
    EXPECT_EQ(second.addresses[0].addressLine1, "block 4, street 2");

    const PosCustomer third = save("55551234", "Sara A", "Salmiya", "");
    EXPECT_EQ(third.addresses.size(), 2u);
    EXPECT_EQ(third.addresses[1].title, "");

    const auto queued = entries();
    ASSERT_EQ(queued.size(), 3u) << "every save reaches the server";
    EXPECT_EQ(queued[2].operation, "create");
    EXPECT_EQ(queued[1].operation, "update");
    EXPECT_EQ(queued[0].entityType, "pos_customer");
    EXPECT_EQ(queued[0].entityUuid, first.uuid);
    EXPECT_EQ(queued[0].payload, third.toJson());
    EXPECT_EQ(queued[0].idempotencyKey,
              "pos_customer:" + first.uuid + ":" + QString::number(third.updatedAt.micros()));

    const Json stored = *await(store->get(PosCustomerRepository::collection, first.uuid));
    EXPECT_EQ(stored, third.toJson()) << "stored as toJson, without marks";
    EXPECT_EQ(await(customers.all()).size(), 1u);
}

TEST_F(PosCustomerRepositoryTest, APhoneWithoutDigitsWritesNothing) {
    EXPECT_THROW(
        {
            try {
                save(" - ", "Sara");
            } catch (const std::invalid_argument& error) {
                EXPECT_STREQ(error.what(), "Customer phone is required");
                throw;
            }
        },
        std::invalid_argument);
    EXPECT_TRUE(await(customers.all()).empty());
    EXPECT_TRUE(entries().empty());
}

TEST_F(PosCustomerRepositoryTest, AFailedQueueAdditionIsReportedAndOwedToTheNextSave) {
    store->failPutsTo(OfflineQueue::collection);
    try {
        save("55551234", "Sara");
        ADD_FAILURE() << "the save must not report success";
    } catch (const AppException& error) {
        EXPECT_EQ(error.code(), "customer_not_queued");
        EXPECT_TRUE(errorDisplayText(error, "en").contains("not queued")) << error.message().toStdString();
    }
    const auto kept = await(customers.findByPhone("55551234"));
    ASSERT_TRUE(kept) << "the customer is kept on the device";
    const Json stored = *await(store->get(PosCustomerRepository::collection, kept->uuid));
    EXPECT_EQ(stored.at(PosCustomerRepository::queuePendingKey), "create");

    store->heal();
    save("55551234");
    const auto queued = entries();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].operation, "create") << "the server never learnt of the customer";
    EXPECT_FALSE(await(store->get(PosCustomerRepository::collection, kept->uuid))
                     ->contains(PosCustomerRepository::queuePendingKey));
}

TEST_F(PosCustomerRepositoryTest, SearchAndListing) {
    const PosCustomer sara = save("55551234", "Sara", "Block 4", "Home");
    const PosCustomer ali = save("٦٦٦٦١٢٣٤", "Ali");
    const PosCustomer noor = save("99990000", "Noor", "Salmiya", "Work");
    // A damaged record and one without a uuid are left out, not fatal.
    await(store->put(PosCustomerRepository::collection, "bad", Json{{"uuid", "bad"}, {"addresses", 3}}));
    await(store->put(PosCustomerRepository::collection, "blank", Json{{"name", "x"}}));

    const auto uuids = [&](const char* query) {
        std::vector<QString> found;
        for (const PosCustomer& customer : await(customers.search(QString::fromUtf8(query))))
            found.push_back(customer.uuid);
        return found;
    };
    using List = std::vector<QString>;
    EXPECT_EQ(uuids("   "), (List{noor.uuid, ali.uuid, sara.uuid})) << "blank: all, newest first";
    EXPECT_EQ(uuids("1234"), (List{ali.uuid, sara.uuid})) << "as written, and by key of Arabic-Indic digits";
    EXPECT_EQ(uuids("SARA"), (List{sara.uuid}));
    EXPECT_EQ(uuids("work"), (List{noor.uuid})) << "address label";
    EXPECT_EQ(uuids("salm"), (List{noor.uuid})) << "address line";
    EXPECT_EQ(uuids("+965 9999 0000"), (List{noor.uuid})) << "phone key";
    EXPECT_TRUE(uuids("zzz").empty());
    EXPECT_EQ(await(customers.findByPhone("+96566661234"))->uuid, ali.uuid);
    EXPECT_FALSE(await(customers.findByPhone("abc")).has_value());
}

// Changing one stored customer (the editor of the customers page): only that record changes. A
// phone another customer has is refused before anything is written; a new phone stays on the
// same customer, queued as its update.
TEST_F(PosCustomerRepositoryTest, UpdateChangesOnlyTheCustomerItNames) {
    const PosCustomer mona = save("50001234", "Mona", "Salmiya", "Home");
    const PosCustomer yousef = save("66554433", "Yousef");
    const std::size_t queuedBefore = entries().size();

    clock->advanceSeconds(1);
    try {
        await(customers.update(yousef.uuid, QStringLiteral("+965 5000 1234"), QStringLiteral("Yousef"),
                               QStringLiteral("Jabriya"), QString()));
        ADD_FAILURE() << "another customer's phone was taken";
    } catch (const AppException& error) {
        EXPECT_EQ(error.code(), "customer_phone_taken");
        EXPECT_EQ(error.type(), AppExceptionType::validation);
    }
    EXPECT_EQ(await(customers.findByPhone("50001234")), std::optional<PosCustomer>(mona)) << "Mona untouched";
    EXPECT_EQ(await(customers.findByPhone("66554433")), std::optional<PosCustomer>(yousef))
        << "Yousef untouched";
    EXPECT_EQ(entries().size(), queuedBefore) << "nothing queued";

    clock->advanceSeconds(1);
    const PosCustomer moved =
        await(customers.update(yousef.uuid, QStringLiteral(" 99001122 "), QStringLiteral(" "),
                               QStringLiteral("Jabriya"), QStringLiteral("Work")));
    EXPECT_EQ(moved.uuid, yousef.uuid);
    EXPECT_EQ(moved.phone, "99001122");
    EXPECT_EQ(moved.name, "Yousef") << "a blank name keeps the stored one";
    ASSERT_EQ(moved.addresses.size(), 1u);
    EXPECT_EQ(moved.addresses[0].title, "Work");
    EXPECT_EQ(await(customers.all()).size(), 2u) << "no second record";
    EXPECT_FALSE(await(customers.findByPhone("66554433"))) << "the old phone leads nowhere";
    const auto queued = entries();
    ASSERT_EQ(queued.size(), queuedBefore + 1);
    EXPECT_EQ(queued[0].operation, "update");
    EXPECT_EQ(queued[0].entityUuid, yousef.uuid);

    // Its own phone written another way is the customer's own, not another's.
    clock->advanceSeconds(1);
    EXPECT_EQ(await(customers.update(yousef.uuid, QStringLiteral("+965 9900 1122"),
                                     QStringLiteral("Yousef A"), QString(), QString()))
                  .name,
              "Yousef A");
    EXPECT_THROW(await(customers.update(QStringLiteral("nobody"), QStringLiteral("11112222"),
                                        QStringLiteral("X"), QString(), QString())),
                 AppException)
        << "an unknown customer is not created by an update";
}
