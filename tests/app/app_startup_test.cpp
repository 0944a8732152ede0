#include "app/app_startup.h"
#include "core/offline/memory_offline_store.h"
#include "support/async_test.h"

#include <gtest/gtest.h>

using namespace tpos;

namespace {
AppStartup::StoreOpener openerOf(std::shared_ptr<OfflineStore> store) {
    return [store]() -> QCoro::Task<std::shared_ptr<OfflineStore>> { co_return store; };
}
} // namespace

TEST(AppStartup, RunsStepsInOrderOnTheOpenedStore) {
    auto store = std::make_shared<MemoryOfflineStore>();
    std::vector<QString> ran;
    std::vector<StartupStep> steps{
        {QStringLiteral("migrate"),
         [&](OfflineStore& s) -> QCoro::Task<> {
             ran.push_back("migrate");
             co_await s.setMetadata("local_schema_version", 4);
         }},
        {QStringLiteral("clean"),
         [&](OfflineStore&) -> QCoro::Task<> {
             ran.push_back("clean");
             co_return;
         }},
    };
    auto opened = await(AppStartup::prepareStore(openerOf(store), steps));
    EXPECT_EQ(opened, store);
    EXPECT_EQ(ran, (std::vector<QString>{"migrate", "clean"}));

    ProviderContainer container;
    AppStartup::installOverrides(container, opened);
    EXPECT_EQ(container.read(offlineStoreProvider), store) << "every reader shares the one store";
}

TEST(AppStartup, AFailingStepStopsStartUpAndKeepsWhatItWrote) {
    auto store = std::make_shared<MemoryOfflineStore>();
    bool laterStepRan = false;
    std::vector<StartupStep> steps{
        {QStringLiteral("migrate"),
         [](OfflineStore& s) -> QCoro::Task<> {
             Json state = Json::object();
             state["status"] = "failed";
             co_await s.setMetadata("local_schema_migration_state", state);
             throw std::runtime_error("stored schema version 5 is newer than this program");
         }},
        {QStringLiteral("clean"),
         [&](OfflineStore&) -> QCoro::Task<> {
             laterStepRan = true;
             co_return;
         }},
    };
    try {
        await(AppStartup::prepareStore(openerOf(store), steps));
        FAIL() << "start-up went on past a failing step";
    } catch (const StartupError& error) {
        EXPECT_EQ(error.step(), QStringLiteral("migrate"));
    }
    EXPECT_FALSE(laterStepRan);
    EXPECT_EQ(await(store->getMetadata("local_schema_migration_state")).at("status"), "failed");
}

TEST(AppStartup, AStoreThatCannotOpenIsAStartupError) {
    AppStartup::StoreOpener failing = []() -> QCoro::Task<std::shared_ptr<OfflineStore>> {
        throw std::runtime_error("key unreadable");
        co_return std::shared_ptr<OfflineStore>();
    };
    EXPECT_THROW(await(AppStartup::prepareStore(failing, {})), StartupError);
}
