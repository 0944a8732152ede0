#include "app/app_startup.h"
#include "core/offline/offline_queue.h"
#include "core/storage/app_paths.h"
#include "support/async_test.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tpos;

// The one-time data steps as start-up runs them, on the real box files of a temporary home.
class AppStartupMigration : public ::testing::Test {
protected:
    void SetUp() override {
        previousRoot = AppPaths::root();
        AppPaths::setRoot(home.path());
    }
    void TearDown() override { AppPaths::setRoot(previousRoot); }

    // The same store start-up opens, without any of its steps.
    std::shared_ptr<OfflineStore> openWithoutSteps() { return await(AppStartup::defaultStoreOpener()()); }
    std::shared_ptr<OfflineStore> start() {
        return await(AppStartup::prepareStore(AppStartup::defaultStoreOpener(), AppStartup::defaultSteps()));
    }

    QTemporaryDir home;
    QString previousRoot;
};

TEST_F(AppStartupMigration, AnUpgradedTerminalStartsWithItsQueueInTheCurrentShape) {
    {
        auto old = openWithoutSteps();
        await(old->put("sync_queue", "k",
                       Json::parse(R"({"uuid":"u1","action":"create","type":"pos_invoice",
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

TEST_F(AppStartupMigration, AStoreOfANewerProgramStopsStartUp) {
    {
        auto newer = openWithoutSteps();
        await(newer->setMetadata("local_schema_version", 5));
        await(newer->flush());
    }
    try {
        start();
        FAIL() << "started on a store this program cannot read";
    } catch (const StartupError& error) {
        EXPECT_EQ(error.step(), "migrate_schema");
        EXPECT_NE(std::string(error.what()).find("Offline schema version 5 is newer than supported version 4."),
                  std::string::npos)
            << error.what();
    }
    auto store = openWithoutSteps();
    EXPECT_EQ(await(store->getMetadata("local_schema_version")), Json(5)) << "left as it was";
    EXPECT_TRUE(await(store->getMetadata("local_schema_migration_state")).is_null());
    EXPECT_TRUE(await(store->getMetadata("offline_duplicate_cleanup_state")).is_null()) << "never reached";
}
