#include "app/app_startup.h"
#include "core/offline/box_offline_store.h"
#include "core/offline/offline_queue.h"
#include "core/storage/app_paths.h"
#include "core/storage/app_storage.h"
#include "core/storage/file_secure_store.h"
#include "support/async_test.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tpos;

// Start-up on the real encrypted boxes, in a temporary home.
class AppStartupOnBoxes : public ::testing::Test {
protected:
    void SetUp() override {
        previousRoot = AppPaths::root();
        AppPaths::setRoot(home.path());
    }
    void TearDown() override { AppPaths::setRoot(previousRoot); }
    std::shared_ptr<OfflineStore> start() {
        return await(AppStartup::prepareStore(AppStartup::defaultStoreOpener(), AppStartup::defaultSteps()));
    }
    QTemporaryDir home;
    QString previousRoot;
};

TEST_F(AppStartupOnBoxes, EmptyDiskThenRestart) {
    QString key;
    {
        auto store = start();
        ASSERT_NE(std::dynamic_pointer_cast<BoxOfflineStore>(store), nullptr)
            << "the box-backed store, not memory";
        key = await(FileSecureStore(AppPaths::appSupportDir()).read("pos_box_encryption_key")).value_or("");
        EXPECT_EQ(key.size(), 44) << "key created in the secure store file";
        EXPECT_TRUE(QFile::exists(QDir(AppPaths::documentsDir()).filePath("pos_offline_entities.box")));
        await(store->put("invoices", "inv-1", Json{{"total_fils", 1250}}));
        await(store->setMetadata("pos_device_id", "d-7"));
        ProviderContainer container;
        AppStartup::installOverrides(container, store);
        EXPECT_EQ(container.read(offlineStoreProvider), store);
    }
    auto store = start();
    EXPECT_EQ(await(store->get("invoices", "inv-1"))->at("total_fils"), 1250);
    EXPECT_EQ(await(metadataText(*store, "pos_device_id")), QStringLiteral("d-7"));
    EXPECT_EQ(await(FileSecureStore(AppPaths::appSupportDir()).read("pos_box_encryption_key")), key);
}

TEST_F(AppStartupOnBoxes, AnUnreadableSecureStoreStopsStartUpAndKeepsEverything) {
    start();
    QFile file(QDir(AppPaths::appSupportDir()).filePath("secure_store.json"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("garbage");
    file.close();
    EXPECT_THROW(start(), StartupError);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "garbage");
    EXPECT_TRUE(QFile::exists(QDir(AppPaths::documentsDir()).filePath("pos_offline_entities.box")));
}

TEST_F(AppStartupOnBoxes, PreferencesAndSecureEntriesLiveInFilesAcrossRestarts) {
    {
        ProviderContainer container;
        AppStartup::installFileStorage(container);
        auto storage = container.read(appStorageProvider);
        await(storage->setString("app_locale", "en"));
        await(storage->setSecureString("auth_token", "t-1"));
    }
    ProviderContainer container;
    AppStartup::installFileStorage(container);
    auto storage = container.read(appStorageProvider);
    EXPECT_EQ(await(storage->getString("app_locale")), QStringLiteral("en"))
        << "the language choice survives";
    EXPECT_EQ(await(storage->getSecureString("auth_token")), QStringLiteral("t-1"));
}

TEST_F(AppStartupOnBoxes, AnUpgradedTerminalStartsWithItsQueueInTheCurrentShape) {
    {
        auto old = await(AppStartup::defaultStoreOpener()());
        await(old->put("sync_queue", "k", Json::parse(R"({"uuid":"u1","action":"create","type":"pos_invoice",
                                       "payload_json":"{\"total_fils\":500}"})")));
        await(old->flush());
    }
    auto store = start();
    EXPECT_EQ(await(store->getMetadata("local_schema_version")), Json(4));
    EXPECT_EQ(await(store->getMetadata("offline_duplicate_cleanup_version")), Json(1));
    const auto entries = await(OfflineQueue(store).all());
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].id, "u1");
    EXPECT_EQ(entries[0].idempotencyKey, "pos_invoice:create:u1");
    EXPECT_EQ(entries[0].payload.at("total_fils"), 500);
    EXPECT_TRUE(await(store->get("sync_queue", "k")).has_value())
        << "no id of its own: the clean-up leaves the old record, which the queue passes over";
}

TEST_F(AppStartupOnBoxes, AStoreOfANewerProgramStopsStartUp) {
    {
        auto newer = await(AppStartup::defaultStoreOpener()());
        await(newer->setMetadata("local_schema_version", 5));
        await(newer->flush());
    }
    try {
        start();
        FAIL() << "started on a store this program cannot read";
    } catch (const StartupError& error) {
        EXPECT_EQ(error.step(), "migrate_schema");
        EXPECT_NE(
            std::string(error.what()).find("Offline schema version 5 is newer than supported version 4."),
            std::string::npos)
            << error.what();
    }
    auto store = await(AppStartup::defaultStoreOpener()());
    EXPECT_EQ(await(store->getMetadata("local_schema_version")), Json(5)) << "left as it was";
    EXPECT_TRUE(await(store->getMetadata("local_schema_migration_state")).is_null());
    EXPECT_TRUE(await(store->getMetadata("offline_duplicate_cleanup_state")).is_null()) << "never reached";
}
