#include "core/offline/migration/offline_duplicate_cleaner.h"
#include "core/offline/offline_queue.h"
#include "legacy_store.h"

using namespace tpos;
using namespace tpos::migration_test;

namespace {

QCoro::Task<> clean(OfflineStore& store) {
    OfflineDuplicateCleaner cleaner(store, std::make_shared<ManualClock>(MigrationTime));
    co_await cleaner.run();
}

bool has(OfflineStore& store, const char* collection, const char* key) {
    return await(store.get(collection, key)).has_value();
}

} // namespace

TEST(OfflineDuplicateCleaner, RecordsMoveToTheirOwnKeysOnce) {
    LegacyStore legacy;
    legacy.seed(
        Json(4),
        {
            {"sync_queue", "k1", record(R"({"id":"e1","status":"pending"})")},
            {"held_carts", "a", record(R"({"id":"h","cart":{"items":[1]}})")},
            {"held_carts", "b", record(R"({"id":"h","cart":{"items":[2]}})")},
            {"print_jobs", "x", record(R"({"id":"j","copy_count":1,"status":"pending"})")},
            {"print_jobs", "y", record(R"({"status":"pending","copy_count":"1","id":"j"})")},
            {"invoices", "41", record(R"({"id":41,"local_offline_uuid":"u","total_fils":500})")},
            {"invoices", "u", record(R"({"id":41,"local_offline_uuid":"u","total_fils":500,"items":[]})")},
            {"conflicts", "c-blank", record(R"({"id":" ","uuid":null,"entity_uuid":"null"})")},
        });
    auto store = legacy.open();
    await(clean(*store));

    // Why each record ends where it does:
    EXPECT_TRUE(has(*store, "sync_queue", "e1")) << "moved to its id";
    EXPECT_FALSE(has(*store, "sync_queue", "k1"));
    EXPECT_FALSE(has(*store, "migration_backups", "sync_queue::k1")) << "a move needs no backup";

    EXPECT_EQ(await(store->get("held_carts", "h"))->at("cart").at("items"), Json::array({1}))
        << "the smallest old key moves in";
    EXPECT_FALSE(has(*store, "held_carts", "a"));
    EXPECT_FALSE(has(*store, "held_carts", "b"));
    const auto held = await(store->get("migration_backups", "held_carts::b"));
    ASSERT_TRUE(held.has_value()) << "the differing copy is backed up";
    EXPECT_EQ(held->dump(),
              std::string(R"({"source_collection":"held_carts","old_key":"b","canonical_key":"h",)") +
                  R"("value":{"id":"h","cart":{"items":[2]}},"backed_up_at":")" + Now + "\"}");

    EXPECT_TRUE(has(*store, "print_jobs", "j"));
    EXPECT_FALSE(has(*store, "print_jobs", "y"));
    EXPECT_FALSE(has(*store, "migration_backups", "print_jobs::y"))
        << "same content in another key order, the count as text: no backup";

    EXPECT_TRUE(await(store->get("invoices", "u"))->contains("items")) << "the migrated copy is kept";
    EXPECT_FALSE(has(*store, "invoices", "41"));
    EXPECT_TRUE(has(*store, "migration_backups", "invoices::41"));

    EXPECT_TRUE(has(*store, "conflicts", "c-blank")) << "no canonical key: left alone";

    EXPECT_EQ(await(store->getMetadata("offline_duplicate_cleanup_version")), Json(1));
    EXPECT_EQ(await(store->getMetadata("offline_duplicate_cleanup_state")).dump(),
              std::string(R"({"status":"completed","version":1,"completed_at":")") + Now + "\"}");
}

TEST(OfflineDuplicateCleaner, ADoneMarkerStopsIt) {
    for (const Json& marker : {Json(1), Json("1"), Json(2.5)}) {
        SCOPED_TRACE(marker.dump());
        LegacyStore legacy;
        legacy.seed(Json(4), {{"held_carts", "a", record(R"({"id":"h"})")}});
        auto store = legacy.open();
        await(store->setMetadata("offline_duplicate_cleanup_version", marker));
        await(clean(*store));
        EXPECT_TRUE(has(*store, "held_carts", "a"));
        EXPECT_TRUE(await(store->getMetadata("offline_duplicate_cleanup_state")).is_null())
            << "no state written";
    }
}

TEST(OfflineDuplicateCleaner, AFailedPassIsTakenUpAgainAtTheNextStart) {
    LegacyStore legacy;
    legacy.seed(Json(4), {{"invoices", "old-1", record(R"({"id":"i1"})")},
                          {"print_jobs", "old-j", record(R"({"id":"j1"})")}});
    {
        FailingOfflineStore faulty(legacy.open());
        failPuts(faulty, [](const QString& collection) { return collection == "print_jobs"; });
        EXPECT_THROW(await(clean(faulty)), BoxIoError);
        EXPECT_TRUE(await(faulty.getMetadata("offline_duplicate_cleanup_version")).is_null());
        EXPECT_EQ(await(faulty.getMetadata("offline_duplicate_cleanup_state")).dump(),
                  std::string(R"({"status":"failed","version":1,"error":"disk full","failed_at":")") + Now +
                      "\"}");
        EXPECT_TRUE(has(faulty, "invoices", "i1")) << "moves made before the failure stay";
        EXPECT_TRUE(has(faulty, "print_jobs", "old-j"));
    }
    auto store = legacy.open();
    await(clean(*store));
    EXPECT_TRUE(has(*store, "print_jobs", "j1"));
    EXPECT_FALSE(has(*store, "print_jobs", "old-j"));
    EXPECT_EQ(await(store->getMetadata("offline_duplicate_cleanup_version")), Json(1));
}

TEST(OfflineDuplicateCleaner, MovesReachTheDiskBeforeTheMarker) {
    LegacyStore legacy;
    legacy.seed(Json(4), {{"invoices", "old-1", record(R"({"id":"i1"})")}});
    FailingOfflineStore dying(legacy.open());
    failFlushes(dying);
    EXPECT_THROW(await(clean(dying)), BoxIoError);
    EXPECT_TRUE(await(dying.getMetadata("offline_duplicate_cleanup_version")).is_null())
        << "the marker waits for the moves to be durable";
}

TEST(OfflineDuplicateCleaner, AnUnreadableRecordIsSetAside) {
    LegacyStore legacy;
    legacy.seed(Json(4), {{"sync_queue", "torn", {}, "{\"id\":\"e9\",\"sta"},
                          {"sync_queue", "k1", record(R"({"id":"e1"})")}});
    auto store = legacy.open();
    await(clean(*store));
    EXPECT_FALSE(has(*store, "sync_queue", "torn"));
    const auto aside = await(store->get("migration_backups", "sync_queue::torn"));
    ASSERT_TRUE(aside.has_value());
    EXPECT_EQ(aside->at("raw_text"), "{\"id\":\"e9\",\"sta");
    EXPECT_TRUE(has(*store, "sync_queue", "e1"));
    const Json state = await(store->getMetadata("offline_duplicate_cleanup_state"));
    EXPECT_EQ(state.at("status"), "completed");
    EXPECT_EQ(state.at("skipped").at(0).at("record_key"), "torn");
}

TEST(OfflineDuplicateCleaner, TwoChangesUnderOneIdBothStayQueued) {
    // Left by a program that merged queue entries by entity: the void must not be dropped as a
    // copy of the sale.
    LegacyStore legacy;
    legacy.seed(
        Json(4),
        {
            {"sync_queue", "e1", record(R"({"id":"e1","entity_type":"pos_invoice","operation":"create",
                                     "local_offline_uuid":"u1","idempotency_key":"pos_invoice:create:u1"})")},
            {"sync_queue", "old-void", record(R"({"id":"e1","entity_type":"pos_invoice","operation":"void",
                                           "local_offline_uuid":"u1","idempotency_key":"pos_invoice:void:u1"})")},
        });
    auto store = legacy.open();
    OfflineQueue queue(store);
    await(queue.index());
    await(clean(*store));
    std::vector<QString> changes;
    for (const auto& entry : await(queue.all()))
        changes.push_back(entry.idempotencyKey);
    std::sort(changes.begin(), changes.end());
    EXPECT_EQ(changes, (std::vector<QString>{"pos_invoice:create:u1", "pos_invoice:void:u1"}));
    EXPECT_EQ(await(store->get("sync_queue", "old-void"))->at("id"), "old-void");
}

TEST(OfflineDuplicateCleaner, ComparisonForm) {
    const std::vector<std::tuple<const char*, Json, std::string>> cases = {
        {"keys sorted", record(R"({"b":1,"a":[true,null]})"), "{a:[true,null],b:1}"},
        {"a whole real keeps its point", Json(5.0), "5.0"},
        {"a fraction in its shortest form", Json(0.1), "0.1"},
        {"a text as it is, no quotes", Json("1"), "1"},
        {"nested objects sorted too", record(R"({"z":{"y":"x","b":2}})"), "{z:{b:2,y:x}}"},
    };
    for (const auto& [why, value, form] : cases)
        EXPECT_EQ(OfflineDuplicateCleaner::comparisonForm(value).toStdString(), form) << why;
}
