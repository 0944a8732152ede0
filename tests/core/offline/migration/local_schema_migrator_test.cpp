#include "core/offline/migration/local_schema_migrator.h"
#include "core/offline/offline_queue.h"
#include "legacy_store.h"

using namespace tpos;
using namespace tpos::migration_test;

namespace {

QCoro::Task<> migrate(OfflineStore& store) {
    LocalSchemaMigrator migrator(store, std::make_shared<ManualClock>(MigrationTime));
    co_await migrator.migrate();
}

std::string metadataText(OfflineStore& store, const char* key) {
    return await(store.getMetadata(key)).dump();
}

std::size_t backupCount(OfflineStore& store) {
    return await(store.getAllEntries("migration_backups")).size();
}

} // namespace

TEST(LocalSchemaMigrator, StoredVersionDecidesWhichStepsRun) {
    const LegacyRecord legacyQueueEntry{"sync_queue", "k", record(R"({"uuid":"u1","action":"create"})")};
    const LegacyRecord legacyMovement{"local_stock_ledger", "m1",
                                      record(R"({"id":"m1","quantity_delta":1})")};
    struct Case {
        const char* why;
        std::optional<Json> stored;
        bool queueMigrated;    // step 1 (and 4) rewrote the queue entry under its uuid
        bool movementMigrated; // step 4 ran
        const char* backups;   // the versions whose backups exist
    };
    const std::vector<Case> cases = {
        {"never versioned: every step", std::nullopt, true, true, "v1 v4"},
        {"text 3: only the last step", Json("3"), true, true, "v4"},
        {"2.9 reads as 2", Json(2.9), true, true, "v4"},
        {"already current: nothing at all", Json(4), false, false, ""},
        {"unreadable version text counts as none", Json("four"), true, true, "v1 v4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        LegacyStore legacy;
        legacy.seed(c.stored, {legacyQueueEntry, legacyMovement});
        auto store = legacy.open();
        await(migrate(*store));
        EXPECT_EQ(await(store->get("sync_queue", "u1")).has_value(), c.queueMigrated);
        EXPECT_EQ(await(store->get("local_stock_ledger", "m1"))->contains("applied"), c.movementMigrated);
        QStringList versions;
        for (const auto& backup : await(store->getAllEntries("migration_backups"))) {
            const QString version = backup.key.section(':', 0, 0);
            if (!versions.contains(version)) versions << version;
        }
        EXPECT_EQ(versions.join(' ').toStdString(), c.backups);
        if (c.queueMigrated) {
            EXPECT_EQ(metadataText(*store, "local_schema_version"), "4");
            EXPECT_EQ(metadataText(*store, "local_schema_migration_state"),
                      std::string(R"({"status":"completed","version":4,"completed_at":")") + Now + "\"}");
        } else {
            EXPECT_EQ(metadataText(*store, "local_schema_migration_state"), "null") << "no state written";
        }
    }
}

TEST(LocalSchemaMigrator, AStoreFromANewerProgramIsLeftAlone) {
    LegacyStore legacy;
    legacy.seed(Json(7), {{"sync_queue", "k", record(R"({"uuid":"u1"})")}});
    auto store = legacy.open();
    try {
        await(migrate(*store));
        FAIL() << "a newer store was accepted";
    } catch (const LocalSchemaVersionError& error) {
        EXPECT_STREQ(error.what(), "Offline schema version 7 is newer than supported version 4.");
    }
    EXPECT_EQ(metadataText(*store, "local_schema_migration_state"), "null");
    EXPECT_EQ(metadataText(*store, "local_schema_version"), "7");
    EXPECT_EQ(backupCount(*store), 0u);
    EXPECT_FALSE(await(store->get("sync_queue", "u1")).has_value());
}

TEST(LocalSchemaMigrator, AnEmptyStoreEndsCurrentWithoutBackups) {
    LegacyStore legacy;
    auto store = legacy.open();
    await(migrate(*store));
    EXPECT_EQ(metadataText(*store, "local_schema_version"), "4");
    EXPECT_EQ(metadataText(*store, "local_schema_migration_state"),
              std::string(R"({"status":"completed","version":4,"completed_at":")") + Now + "\"}");
    EXPECT_EQ(backupCount(*store), 0u);
}

TEST(LocalSchemaMigrator, TheFirstBackupOfARecordIsKept) {
    LegacyStore legacy;
    legacy.seed(Json(1), {{"invoices", "inv-1", record(R"({"id":"inv-1","total":0.5})")}});
    auto store = legacy.open();
    await(migrate(*store));
    const auto backup = await(store->get("migration_backups", "v2:invoices:inv-1"));
    ASSERT_TRUE(backup.has_value());
    EXPECT_EQ(backup->dump(),
              std::string(R"({"target_version":2,"collection":"invoices","record_key":"inv-1",)") +
                  R"("record":{"id":"inv-1","total":0.5},"backed_up_at":")" + Now + "\"}");

    // The step again (as after a failure) over the rewritten invoice: the backup still holds the original.
    await(store->setMetadata("local_schema_version", 1));
    await(migrate(*store));
    EXPECT_EQ(await(store->get("migration_backups", "v2:invoices:inv-1"))->at("record"),
              record(R"({"id":"inv-1","total":0.5})"));
}

TEST(LocalSchemaMigrator, AFailingWriteStopsAtThatStepAndTheNextStartFinishes) {
    LegacyStore legacy;
    legacy.seed(std::nullopt, {{"sync_queue", "k", record(R"({"uuid":"u1","action":"create"})")},
                               {"invoices", "inv-1", record(R"({"id":"inv-1","total":0.5})")}});
    {
        FailingOfflineStore faulty(legacy.open());
        failPuts(faulty, [](const QString& collection) { return collection == "invoices"; });
        try {
            await(migrate(faulty));
            FAIL() << "the failed write was not reported";
        } catch (const BoxIoError&) {
        }
        EXPECT_EQ(metadataText(faulty, "local_schema_version"), "1") << "step 1 done, step 2 not";
        EXPECT_EQ(metadataText(faulty, "local_schema_migration_state"),
                  std::string(R"({"status":"failed","from_version":1,"to_version":2,"error":"BoxIoError",)") +
                      R"("failed_at":")" + Now + "\"}")
            << "the error's type, not its message";
        EXPECT_EQ(await(faulty.get("invoices", "inv-1"))->dump(), R"({"id":"inv-1","total":0.5})");
    }
    auto store = legacy.open();
    const std::size_t backupsBefore = backupCount(*store);
    await(migrate(*store));
    EXPECT_EQ(metadataText(*store, "local_schema_version"), "4");
    EXPECT_EQ(await(store->get("invoices", "inv-1"))->at("total_fils"), 500);
    EXPECT_EQ(backupCount(*store), backupsBefore + 2)
        << "the last step backs up both queue records; the invoice's backup is not taken again";
}

TEST(LocalSchemaMigrator, RecordsReachTheDiskBeforeTheVersionSaysSo) {
    LegacyStore legacy;
    legacy.seed(Json(3), {{"local_stock_ledger", "m1", record(R"({"id":"m1","quantity_delta":1})")}});
    FailingOfflineStore faulty(legacy.open());
    await(migrate(faulty));
    const QStringList& log = faulty.journal;
    const auto rewritten = std::find(log.begin(), log.end(), "put local_stock_ledger/m1");
    const auto version = std::find(log.begin(), log.end(), "meta local_schema_version");
    ASSERT_NE(rewritten, log.end());
    ASSERT_NE(version, log.end());
    EXPECT_NE(std::find(rewritten, version, "flush"), version) << "a flush between the record and the marker";

    // A flush that fails leaves the version where it was.
    LegacyStore second;
    second.seed(Json(3), {{"local_stock_ledger", "m1", record(R"({"id":"m1","quantity_delta":1})")}});
    FailingOfflineStore dying(second.open());
    failFlushes(dying);
    EXPECT_THROW(await(migrate(dying)), BoxIoError);
    EXPECT_EQ(metadataText(dying, "local_schema_version"), "3");
    EXPECT_EQ(await(dying.getMetadata("local_schema_migration_state")).at("status"), "failed");
}

TEST(LocalSchemaMigrator, AnUnreadableRecordIsSetAsideAndTheRestMigrates) {
    LegacyStore legacy;
    legacy.seed(std::nullopt,
                {{"sync_queue", "broken", {}, "{\"uuid\":\"u0\",\"action\":"}, // torn by an old crash
                 {"sync_queue", "k", record(R"({"uuid":"u1","action":"create","type":"pos_invoice"})")},
                 {"invoices", "inv-bad", record(R"({"id":"inv-bad","total":1,"items":"three coffees"})")},
                 {"invoices", "inv-1", record(R"({"id":"inv-1","total":0.5})")},
                 {"invoices", "inv-bytes", {}, "\xff\xfe{"}}); // not even UTF-8
    auto store = legacy.open();
    await(migrate(*store));

    EXPECT_EQ(metadataText(*store, "local_schema_version"), "4") << "start-up goes on";
    EXPECT_FALSE(await(store->get("sync_queue", "broken")).has_value()) << "out of the queue";
    const auto aside = await(store->get("migration_backups", "v1:sync_queue:broken"));
    ASSERT_TRUE(aside.has_value());
    EXPECT_EQ(aside->at("raw_text"), "{\"uuid\":\"u0\",\"action\":") << "its text kept byte for byte";
    EXPECT_EQ(aside->at("unreadable"), "not valid JSON");
    EXPECT_EQ(await(OfflineQueue(store).all()).size(), 1u) << "the queue lists the good entry";

    EXPECT_EQ(await(store->get("invoices", "inv-bad"))->dump(),
              R"({"id":"inv-bad","total":1,"items":"three coffees"})")
        << "a record that cannot take the new shape stays as it was";
    EXPECT_TRUE(await(store->get("migration_backups", "v2:invoices:inv-bad")).has_value());
    EXPECT_EQ(await(store->get("invoices", "inv-1"))->at("total_fils"), 500);

    const Json skipped = await(store->getMetadata("local_schema_migration_skipped"));
    ASSERT_EQ(skipped.size(), 3u);
    EXPECT_EQ(skipped[0].at("collection"), "sync_queue");
    EXPECT_EQ(skipped[0].at("record_key"), "broken");
    EXPECT_EQ(skipped[0].at("version"), 1);
    EXPECT_EQ(skipped[1].at("record_key"), "inv-bytes");
    EXPECT_EQ(skipped[2].at("record_key"), "inv-bad");
    EXPECT_EQ(skipped[2].at("version"), 2);
    EXPECT_EQ(await(store->get("migration_backups", "v2:invoices:inv-bytes"))->at("raw_base64"), "//57")
        << "bytes that are no text are kept as base64";

    // Another start: nothing new is listed or moved.
    await(store->setMetadata("local_schema_version", 1));
    await(migrate(*store));
    EXPECT_EQ(await(store->getMetadata("local_schema_migration_skipped")).size(), 3u);
}

TEST(LocalSchemaMigrator, QueueEntriesOfOneEntityStayApart) {
    // An old version named entries by the entity's uuid only: a sale and its void share "u9".
    LegacyStore legacy;
    legacy.seed(
        std::nullopt,
        {{"sync_queue", "a-create", record(R"({"uuid":"u9","action":"create","type":"pos_invoice"})")},
         {"sync_queue", "b-void", record(R"({"uuid":"u9","action":"void","type":"pos_invoice"})")},
         {"sync_queue", "c-create-again", record(R"({"uuid":"u9","action":"create","type":"pos_invoice",
                                                            "status":"failed"})")}});
    auto store = legacy.open();
    await(migrate(*store));

    const auto sale = await(store->get("sync_queue", "u9"));
    ASSERT_TRUE(sale.has_value());
    EXPECT_EQ(sale->at("idempotency_key"), "pos_invoice:create:u9");
    EXPECT_EQ(sale->at("status"), "pending") << "the first copy of a change is the one kept";
    const auto voiding = await(store->get("sync_queue", "b-void"));
    ASSERT_TRUE(voiding.has_value());
    EXPECT_EQ(voiding->at("id"), "b-void") << "keeps its own key as its id";
    EXPECT_EQ(voiding->at("idempotency_key"), "pos_invoice:void:u9");
    EXPECT_EQ(voiding->at("entity_uuid"), "u9");

    std::vector<QString> changes;
    for (const auto& entry : await(OfflineQueue(store).all()))
        changes.push_back(entry.idempotencyKey);
    std::sort(changes.begin(), changes.end());
    EXPECT_EQ(changes, (std::vector<QString>{"pos_invoice:create:u9", "pos_invoice:void:u9"}));
}

TEST(LocalSchemaMigrator, AnOldCopyDoesNotUndoProgressOfItsEntry) {
    // A store left at version 3 by a program without the clean-up: the old record still sits under
    // "v-old" (after "u1", so it is rewritten last) while its migrated entry under "u1" has since
    // been synchronised.
    LegacyStore legacy;
    legacy.seed(Json(3),
                {{"sync_queue", "v-old", record(R"({"uuid":"u1","action":"create","status":"processing"})")},
                 {"sync_queue", "u1", record(R"({"id":"u1","local_offline_uuid":"u1","entity_uuid":"u1",
                                                       "entity_type":"entity","operation":"create",
                                                       "idempotency_key":"entity:create:u1","status":"synced",
                                                       "attempts":0,"payload":{},
                                                       "created_at":"2026-01-01T00:00:00.000Z"})")}});
    auto store = legacy.open();
    await(migrate(*store));
    EXPECT_EQ(await(store->get("sync_queue", "u1"))->at("status"), "synced") << "not sent again";
}

TEST(LocalSchemaMigrator, AQueueAlreadyInUseSeesTheMigratedEntries) {
    LegacyStore legacy;
    legacy.seed(std::nullopt,
                {{"sync_queue", "k", record(R"({"uuid":"u1","action":"void","type":"pos_invoice"})")}});
    auto store = legacy.open();
    OfflineQueue queue(store);
    EXPECT_EQ(await(queue.index())->size(), 0) << "the old record has no id the queue can use";
    await(migrate(*store));
    const OfflineQueueEntry entry = await(queue.enqueue("pos_invoice", "u1", "void", Json::object()));
    EXPECT_EQ(entry.id, "u1") << "the migrated void is found, not queued twice";
}
