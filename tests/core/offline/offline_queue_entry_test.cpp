#include "core/offline/offline_queue_entry.h"
#include "core/offline/offline_store.h"

#include <gtest/gtest.h>

using namespace tpos;

namespace {
const UtcTime kTime = UtcTime::fromMicros(1714557600123456); // 2024-05-01T10:00:00.123456Z

Json storedRecord() {
    return Json::parse(R"({"id":"e-1","idempotency_key":"pos_invoice:create:inv-1","operation":"create",
        "entity_type":"pos_invoice","local_offline_uuid":"inv-1","payload":{"total_fils":1500},
        "created_at":"2024-05-01T10:00:00.123456Z","status":"failed","attempts":2,"error_message":" timeout \n",
        "next_attempt_at":"2024-05-01T13:00:04+03:00","blocked_reason":null})");
}
} // namespace

TEST(OfflineQueueEntry, ReadsAStoredRecordAndWritesItBackUnchanged) {
    const OfflineQueueEntry entry = OfflineQueueEntry::fromJson(storedRecord());
    EXPECT_EQ(entry.id, QStringLiteral("e-1"));
    EXPECT_EQ(entry.entityUuid, QStringLiteral("inv-1"));
    EXPECT_EQ(entry.payload, Json::parse(R"({"total_fils":1500})"));
    EXPECT_EQ(entry.createdAt, kTime) << "microseconds kept";
    EXPECT_EQ(entry.status, SyncStatus::failed);
    EXPECT_EQ(entry.attempts, 2);
    EXPECT_EQ(entry.errorMessage, QStringLiteral(" timeout \n")) << "our own text, read back as written";
    EXPECT_EQ(entry.nextAttemptAt, UtcTime::fromMicros(1714557604000000)) << "offset converted to UTC";
    EXPECT_FALSE(entry.blockedReason.has_value());

    const Json written = entry.toJson();
    std::vector<std::string> keys;
    for (const auto& item : written.items())
        keys.push_back(item.key());
    const std::vector<std::string> expectedKeys{"id",
                                                "idempotency_key",
                                                "operation",
                                                "entity_type",
                                                "local_offline_uuid",
                                                "payload",
                                                "created_at",
                                                "status",
                                                "attempts",
                                                "error_message",
                                                "next_attempt_at",
                                                "blocked_reason"};
    EXPECT_EQ(keys, expectedKeys) << "all twelve keys, in order, every time";
    EXPECT_EQ(written.at("next_attempt_at"), "2024-05-01T10:00:04.000Z") << "written in UTC";
    EXPECT_TRUE(written.at("blocked_reason").is_null());
    EXPECT_EQ(OfflineQueueEntry::fromJson(written), entry);
}

TEST(OfflineQueueEntry, ReadsMissingAndOddFieldsLeniently) {
    const OfflineQueueEntry bare = OfflineQueueEntry::fromJson(Json::parse(R"({"id":"e-2"})"));
    EXPECT_EQ(bare.idempotencyKey, QStringLiteral("e-2")) << "no key: the id is the key";
    EXPECT_EQ(bare.operation, QStringLiteral("sync"));
    EXPECT_EQ(bare.entityType, QStringLiteral("entity"));
    EXPECT_EQ(bare.entityUuid, QString());
    EXPECT_EQ(bare.payload, Json::object());
    EXPECT_EQ(bare.createdAt, UtcTime::fromMicros(0)) << "no creation time sorts as the oldest";
    EXPECT_EQ(bare.status, SyncStatus::pending);
    EXPECT_EQ(bare.attempts, 0);
    EXPECT_FALSE(bare.errorMessage || bare.nextAttemptAt || bare.blockedReason);

    const struct {
        Json attempts;
        int expected;
    } attempts[] = {{3.9, 3}, {-2.5, -2}, {"4", 4}, {"x", 0}, {"3.9", 0}, {nullptr, 0}, {1e30, INT_MAX}};
    for (const auto& c : attempts) {
        Json record{{"id", "e"}, {"attempts", c.attempts}};
        EXPECT_EQ(OfflineQueueEntry::fromJson(record).attempts, c.expected) << c.attempts.dump();
    }

    const struct {
        Json status;
        SyncStatus expected;
    } statuses[] = {{"blocked", SyncStatus::blocked}, {"synced", SyncStatus::synced},
                    {"Pending", SyncStatus::pending}, {"done", SyncStatus::pending},
                    {" failed", SyncStatus::pending}, {3, SyncStatus::pending}};
    for (const auto& c : statuses) {
        Json record{{"id", "e"}, {"status", c.status}};
        EXPECT_EQ(OfflineQueueEntry::fromJson(record).status, c.expected) << c.status.dump();
    }

    Json odd{{"id", 42}, {"created_at", "yesterday"}, {"next_attempt_at", "soon"}, {"payload", nullptr}};
    const OfflineQueueEntry entry = OfflineQueueEntry::fromJson(odd);
    EXPECT_EQ(entry.id, QStringLiteral("42")) << "a number's text form";
    EXPECT_EQ(entry.createdAt, UtcTime::fromMicros(0));
    EXPECT_FALSE(entry.nextAttemptAt.has_value());
    EXPECT_EQ(entry.payload, Json::object()) << "a null payload is empty";
}

TEST(OfflineQueueEntry, RefusesARecordItCannotRead) {
    EXPECT_THROW(OfflineQueueEntry::fromJson(Json::parse(R"({"id":"e","payload":"{}"})")),
                 OfflineStoreFormatError)
        << "a payload that is text";
    EXPECT_THROW(OfflineQueueEntry::fromJson(Json::parse(R"({"id":"e","payload":[1]})")),
                 OfflineStoreFormatError);
    EXPECT_THROW(OfflineQueueEntry::fromJson(Json("e")), OfflineStoreFormatError) << "not an object";
}

TEST(OfflineQueueEntry, CopyKeepsIdentityAndReplacesOrClearsDeliveryFields) {
    const OfflineQueueEntry entry = OfflineQueueEntry::fromJson(storedRecord());

    const OfflineQueueEntry kept = entry.copyWith(SyncStatus::failed, {.attempts = 2});
    EXPECT_EQ(kept.nextAttemptAt, entry.nextAttemptAt) << "not given: kept";
    EXPECT_EQ(kept.errorMessage, entry.errorMessage);

    const OfflineQueueEntry cleared =
        entry.copyWith(SyncStatus::failed, {.attempts = 2, .clearNextAttemptAt = true});
    EXPECT_FALSE(cleared.nextAttemptAt.has_value());

    const OfflineQueueEntry clearWins =
        entry.copyWith(SyncStatus::blocked, {.errorMessage = QStringLiteral("new"),
                                             .blockedReason = QStringLiteral("r"),
                                             .clearErrorMessage = true});
    EXPECT_FALSE(clearWins.errorMessage.has_value()) << "the clear flag wins over a given value";
    EXPECT_EQ(clearWins.blockedReason, QStringLiteral("r"));
    EXPECT_EQ(clearWins.attempts, 2);

    const OfflineQueueEntry synced = entry.copyWith(SyncStatus::synced);
    EXPECT_EQ(synced.status, SyncStatus::synced);
    EXPECT_EQ(synced.id, entry.id);
    EXPECT_EQ(synced.idempotencyKey, entry.idempotencyKey);
    EXPECT_EQ(synced.payload, entry.payload);
    EXPECT_EQ(synced.createdAt, entry.createdAt);
}

TEST(OfflineQueueEntry, PayloadTextIsTheValuesTextForm) {
    OfflineQueueEntry entry;
    entry.payload = Json::parse(R"({"shift_id":17,"shift_uuid":"s-1","invoice_id":null,"blank":""})");
    EXPECT_EQ(entry.payloadText("shift_id"), QStringLiteral("17"));
    EXPECT_EQ(entry.payloadText("shift_uuid"), QStringLiteral("s-1"));
    EXPECT_FALSE(entry.payloadText("invoice_id").has_value()) << "null counts as absent";
    EXPECT_FALSE(entry.payloadText("missing").has_value());
    EXPECT_EQ(entry.payloadText("blank"), QString());
}

// The queue index reads months of accepted entries without their payloads: every record toJson
// writes must read as the whole decode reads it, whatever its payload and texts hold; any other shape
// is left to the whole decode.
TEST(OfflineQueueEntry, ReadsAStoredTextAroundItsPayloadAsTheWholeDecodeDoes) {
    OfflineQueueEntry plain = OfflineQueueEntry::fromJson(storedRecord());
    OfflineQueueEntry tricky = plain;
    tricky.payload =
        Json::parse(R"({"created_at":"2020-01-01T00:00:00Z","items":[{"created_at":"x","status":"pending"}],
        "note":"a,\"created_at\":\"1999\",\"payload\":{}}","payload":{"id":"inner"}})");
    tricky.errorMessage = QStringLiteral(",\"created_at\":\"2001-01-01T00:00:00Z\"} \"payload\":");
    tricky.blockedReason = QStringLiteral("} ,\"payload\":{");
    tricky.idempotencyKey = QStringLiteral("k,\"payload\":1");
    OfflineQueueEntry synced = plain.copyWith(SyncStatus::synced);
    synced.payload = Json::object();
    for (const OfflineQueueEntry& entry : {plain, tricky, synced}) {
        const std::string text = entry.toJson().dump();
        const std::optional<OfflineQueueEntry> read = OfflineQueueEntry::withoutPayloadFromText(text);
        ASSERT_TRUE(read.has_value()) << text;
        OfflineQueueEntry expected = OfflineQueueEntry::fromJson(Json::parse(text));
        expected.payload = Json::object();
        EXPECT_EQ(*read, expected) << text;
    }

    struct Shape {
        const char* text;
        const char* why;
    };
    for (
        const Shape& shape : {
            Shape{R"({"id":"a","payload":{"created_at":"2024-05-01T10:00:00Z","status":"synced"}})",
                  "no delivery fields after the payload: the last created_at is the payload's"},
            Shape{R"({"id":"a","created_at":"2024-05-01T10:00:00Z","payload":{"k":1},"status":"synced"})",
                  "an older order of members"},
            Shape{R"({"idempotency_key":"k","id":"a","payload":{},"created_at":"t"})", "id not first"},
            Shape{
                R"({"id":"a","idempotency_key":"k","operation":"create","entity_type":"t","local_offline_uuid":"u",
                 "created_at":"t","payload":{"x":{"created_at":"t","status":"synced","attempts":0,
                 "error_message":null,"next_attempt_at":null,"blocked_reason":null}}})",
                "the tail found is the payload's own"},
            Shape{R"({"id":"a","payload":5,"created_at":"t","status":"synced"})", "members missing"},
            Shape{R"({"id":"a","payload":{},"created_at":)", "cut short"},
        })
        EXPECT_FALSE(OfflineQueueEntry::withoutPayloadFromText(shape.text).has_value()) << shape.why;
}
