#include "core/errors/app_exception.h"
#include "core/offline/memory_offline_store.h"
#include "core/utils/wake_signal.h"
#include "features/catalog/models/pos_category_color_registry.h"
#include "features/catalog/models/pos_product_availability_registry.h"
#include "features/register/application/pos_bootstrap_controller.h"
#include "support/async_test.h"
#include "support/backoffice_fixture.h"

#include <gtest/gtest.h>
#include <qcorosignal.h>

using namespace tpos;

// The controller over a real repository and the demo store (this terminal on register 11).
class PosBootstrapControllerTest : public BackofficeFixture {
protected:
    void SetUp() override {
        BackofficeFixture::SetUp();
        api = signedInDemoClient();
        linkTerminalToDemoRegister(*store, QStringLiteral("pos-test-device"));
        auto repository = std::make_shared<PosBootstrapRepository>(api, store, queue, clock);
        controller = std::make_unique<PosBootstrapController>(repository, clock);
    }
    void TearDown() override {
        // Process-wide registries: leave them as other tests expect.
        PosCategoryColorRegistry::configure(Json::object());
        PosProductAvailabilityRegistry::configure(Json::object());
    }

    void failNextLoads(int status, int times = 1) {
        backoffice->script("GET", QStringLiteral("/api/pos/bootstrap"),
                           TestBackoffice::fail(status, QStringLiteral("x"), QStringLiteral("refused")),
                           times);
    }

    std::shared_ptr<OfflineStore> store = std::make_shared<MemoryOfflineStore>();
    std::shared_ptr<OfflineQueue> queue = std::make_shared<OfflineQueue>(store);
    std::shared_ptr<ManualClock> clock =
        std::make_shared<ManualClock>(UtcTime::parse(QStringLiteral("2026-12-14T10:00:00Z")).value());
    std::shared_ptr<ApiClient> api;
    std::unique_ptr<PosBootstrapController> controller;
};

TEST_F(PosBootstrapControllerTest, EveryLoadConfiguresColoursAndAvailabilityAndStartsTheTicker) {
    backoffice->state().themeTokens = BackofficeJson::parse(
        R"({"category_colors":{"21":"teal"},"product_availability":{"33":{"manual_available":false}}})");
    await(controller->build());
    ASSERT_TRUE(controller->current());
    EXPECT_EQ(PosCategoryColorRegistry::colorKeyFor(QStringLiteral("21")), QStringLiteral("teal"));
    bool waterShown = true;
    const PosBootstrap shown = *controller->current();
    for (const PosProduct& row : shown.products) {
        if (row.id() == QLatin1String("33")) waterShown = row.available();
    }
    EXPECT_FALSE(waterShown) << "the record is published with the availability rules applied";
    EXPECT_TRUE(controller->ticker().isRunning());
}

TEST_F(PosBootstrapControllerTest, FailuresShowAsStatesOrAreRaisedAsEachCallerNeeds) {
    failNextLoads(403);
    await(controller->build());
    EXPECT_TRUE(controller->state().hasError()) << "a refused first load is the error state";
    EXPECT_FALSE(controller->current());

    await(controller->refresh());
    ASSERT_TRUE(controller->current());
    const QString storeName = toQString(controller->current()->store["name"].get<std::string>());

    // A quiet reload while the server fails with 500 publishes the stored copy.
    backoffice->state().store["name"] = "changed on the server";
    failNextLoads(500);
    await(controller->refreshFromLocal());
    ASSERT_TRUE(controller->current());
    EXPECT_EQ(toQString(controller->current()->store["name"].get<std::string>()), storeName);

    // The catalogue refresh has no fallback: the error is raised and the last value stays.
    failNextLoads(503);
    EXPECT_THROW(await(controller->refreshCatalog()), AppException);
    EXPECT_TRUE(controller->current()) << "the previous value is put back";

    // A refused quiet reload keeps what is shown.
    failNextLoads(403);
    await(controller->refreshFromLocal());
    EXPECT_TRUE(controller->current());

    // A refused refresh shows the error.
    failNextLoads(403);
    await(controller->refresh());
    EXPECT_TRUE(controller->state().hasError());
    EXPECT_FALSE(controller->current());
}

// A start finds the context an earlier run stored. The screens get that copy at once, without
// waiting for the download, and the server's copy replaces it once the reload behind it is through.
TEST_F(PosBootstrapControllerTest, ABuildShowsTheStoredCopyAtOnceAndTheServersCopyOnceItArrives) {
    auto repository = std::make_shared<PosBootstrapRepository>(api, store, queue, clock);
    await(repository->load());
    backoffice->state().store["name"] = "renamed on the server";

    QStringList shown;
    QObject::connect(controller.get(), &StateNotifierBase::changed, [&] {
        if (const std::optional<PosBootstrap> context = controller->current())
            shown << toQString(context->store.value("name", std::string()));
    });
    await(controller->build());
    ASSERT_EQ(shown.size(), 2) << shown.join(" | ").toStdString();
    EXPECT_NE(shown.front(), QStringLiteral("renamed on the server")) << "the stored copy first";
    EXPECT_EQ(shown.back(), QStringLiteral("renamed on the server"));
    EXPECT_TRUE(controller->ticker().isRunning());
    EXPECT_EQ(backoffice->requestsTo(QStringLiteral("/api/pos/bootstrap")).size(), 2)
        << "the earlier run's load, then the reload behind the stored copy";
}

// Without a connection the stored copy is all the server's absence would give: nothing is fetched.
// With nothing usable stored, the screens wait for the server as before.
TEST_F(PosBootstrapControllerTest, WithoutAConnectionABuildServesTheStoredCopyAndFetchesNothing) {
    auto repository = std::make_shared<PosBootstrapRepository>(api, store, queue, clock);
    PosBootstrapController offline(repository, clock, [] { return false; });
    await(offline.build());
    ASSERT_TRUE(offline.current()) << "nothing stored: the server is asked all the same";
    EXPECT_EQ(backoffice->requestsTo(QStringLiteral("/api/pos/bootstrap")).size(), 1);

    backoffice->clearRequests();
    await(offline.build());
    ASSERT_TRUE(offline.current());
    EXPECT_FALSE(offline.reloading());
    EXPECT_TRUE(backoffice->requestsTo(QStringLiteral("/api/pos/bootstrap")).isEmpty());
}

namespace {

// Once armed, holds the next load that reaches the stock seeding (its answer has arrived and been
// stored) until released, so that later loads can overtake it.
struct HeldContextLoad {
    WakeSignal released;
    bool armed = false;
    bool holding = false;

    PosBootstrapRepository::Hooks hooks() {
        PosBootstrapRepository::Hooks with;
        with.seedStock = [this](PosBootstrap) -> QCoro::Task<> {
            if (!armed) co_return;
            armed = false;
            holding = true;
            co_await qCoro(&released, &WakeSignal::woken);
            holding = false;
        };
        return with;
    }
};

QString shownStoreName(const PosBootstrapController& controller) {
    const std::optional<PosBootstrap> context = controller.current();
    return context ? toQString(context->store.value("name", std::string())) : QStringLiteral("(none)");
}

} // namespace

// A reload whose answer comes back after a later reload's, or after the session ended (sign-out,
// another register: the context built again), must not replace what was published since.
TEST_F(PosBootstrapControllerTest, AReloadOvertakenByALaterOneOrByANewSessionNeverPublishes) {
    struct Case {
        const char* name;
        // What happens while the first reload is held.
        std::function<void(PosBootstrapController&)> overtake;
        QString expectedAfter;
    };
    const std::vector<Case> cases{
        {"a later quiet reload", [](PosBootstrapController& c) { await(c.refreshFromLocal()); },
         QStringLiteral("second")},
        {"a later refresh", [](PosBootstrapController& c) { await(c.refresh()); }, QStringLiteral("second")},
        {"a new session", [](PosBootstrapController& c) { await(c.build()); }, QStringLiteral("second")},
        {"a new session the server refuses",
         [this](PosBootstrapController& c) {
             failNextLoads(403);
             await(store->remove(PosBootstrapRepository::collection, PosBootstrapRepository::activeKey));
             await(c.build());
         },
         QStringLiteral("(none)")},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        HeldContextLoad held;
        auto repository =
            std::make_shared<PosBootstrapRepository>(api, store, queue, clock, uuidV4, held.hooks());
        PosBootstrapController context(repository, clock);
        backoffice->state().store["name"] = "zero";
        await(context.build());
        held.armed = true;

        backoffice->state().store["name"] = "first";
        QCoro::Task<> first = context.refreshFromLocal();
        ASSERT_TRUE(waitUntil([&] { return held.holding; }));
        backoffice->state().store["name"] = "second";
        each.overtake(context);
        EXPECT_EQ(shownStoreName(context), each.expectedAfter);

        held.released.wake();
        await(std::move(first));
        EXPECT_EQ(shownStoreName(context), each.expectedAfter) << "the overtaken reload published";
    }
}

namespace {

// A step that reloads the context from the server, as a synchronisation does.
QCoro::Task<> downloadContext(std::shared_ptr<PosBootstrapRepository> repository) {
    auto loading = repository->load();
    co_await std::move(loading);
}

} // namespace

// A synchronisation asked for by hand reloads the context from the server; the quiet reload after it
// publishes that download instead of asking again, unless something was published while the step ran
// (then what it brought may be older than what the screens have, and the reload asks the server
// itself) or it brought nothing (the stored copy serves, as before).
TEST_F(PosBootstrapControllerTest, AReloadAfterASynchronisationPublishesItsDownloadUnlessSomethingNewerCame) {
    BackofficeReply dropped;
    dropped.drop = true;
    const BackofficeReply refused = TestBackoffice::fail(500, QStringLiteral("x"), QStringLiteral("down"));
    struct Case {
        const char* name;
        // Run while the step's download is held, after its answer arrived; none: nothing held.
        std::function<void(PosBootstrapController&)> meanwhile;
        std::optional<BackofficeReply> serverFails; // for the step and the reload after it
        QString expectedShown;
        std::optional<qsizetype> expectedDownloads; // none: as many as the client's retries make
    };
    const std::vector<Case> cases{
        {"nothing else happens", nullptr, std::nullopt, QStringLiteral("first"), 1},
        {"a later quiet reload ends first", [](PosBootstrapController& c) { await(c.refreshFromLocal()); },
         std::nullopt, QStringLiteral("third"), 3},
        {"a change made on this terminal",
         [](PosBootstrapController& c) {
             PosBootstrap changed = *c.loadedRecord();
             changed.store["name"] = "changed here";
             c.replaceLoaded(changed);
         },
         std::nullopt, QStringLiteral("third"), 2},
        {"a new session", [](PosBootstrapController& c) { await(c.build()); }, std::nullopt,
         QStringLiteral("third"), 3},
        {"the server failing", nullptr, refused, QStringLiteral("zero"), 2},
        {"the server unreachable", nullptr, dropped, QStringLiteral("zero"), std::nullopt},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        HeldContextLoad held;
        auto repository =
            std::make_shared<PosBootstrapRepository>(api, store, queue, clock, uuidV4, held.hooks());
        PosBootstrapController context(repository, clock);
        backoffice->state().store["name"] = "zero";
        await(context.build());
        ASSERT_EQ(shownStoreName(context), QStringLiteral("zero"));
        backoffice->clearRequests();
        backoffice->state().store["name"] = "first";
        if (each.serverFails)
            backoffice->script("GET", QStringLiteral("/api/pos/bootstrap"), *each.serverFails, -1);
        held.armed = static_cast<bool>(each.meanwhile);

        QCoro::Task<> reload =
            context.refreshFromLocalAfter([repository]() { return downloadContext(repository); });
        if (each.meanwhile) {
            ASSERT_TRUE(waitUntil([&] { return held.holding; }));
            backoffice->state().store["name"] = "second";
            each.meanwhile(context);
            backoffice->state().store["name"] = "third";
            held.released.wake();
        }
        await(std::move(reload));
        backoffice->clearScripts();
        EXPECT_EQ(shownStoreName(context), each.expectedShown);
        if (each.expectedDownloads)
            EXPECT_EQ(backoffice->requestsTo(QStringLiteral("/api/pos/bootstrap")).size(),
                      *each.expectedDownloads);
        EXPECT_FALSE(repository->takeServerLoadOffer()) << "nothing is left for a later reload";
    }
}

// The controller taken down (the program's services going at exit) while one of its loads waits for
// the repository: the load ends on its own and touches nothing of the controller.
TEST_F(PosBootstrapControllerTest, AControllerTakenDownWhileALoadWaitsIsNeverTouchedByIt) {
    struct Case {
        const char* name;
        bool storedCopy; // a copy stored before: a build's read of it is what waits
        std::function<QCoro::Task<>(PosBootstrapController&, std::shared_ptr<PosBootstrapRepository>)> start;
    };
    const std::vector<Case> cases{
        {"a build's read of the stored copy", true,
         [](PosBootstrapController& c, std::shared_ptr<PosBootstrapRepository>) { return c.build(); }},
        {"a build's server load", false,
         [](PosBootstrapController& c, std::shared_ptr<PosBootstrapRepository>) { return c.build(); }},
        {"a refresh", true,
         [](PosBootstrapController& c, std::shared_ptr<PosBootstrapRepository>) { return c.refresh(); }},
        {"a quiet reload", true,
         [](PosBootstrapController& c, std::shared_ptr<PosBootstrapRepository>) {
             return c.refreshFromLocal();
         }},
        {"a catalogue refresh", true,
         [](PosBootstrapController& c, std::shared_ptr<PosBootstrapRepository>) {
             return c.refreshCatalog();
         }},
        {"a quiet reload after a synchronisation", true,
         [](PosBootstrapController& c, std::shared_ptr<PosBootstrapRepository> repository) {
             return c.refreshFromLocalAfter([repository]() { return downloadContext(repository); });
         }},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        HeldContextLoad held;
        auto repository =
            std::make_shared<PosBootstrapRepository>(api, store, queue, clock, uuidV4, held.hooks());
        await(store->remove(PosBootstrapRepository::collection, PosBootstrapRepository::activeKey));
        if (each.storedCopy) await(repository->load());
        auto context = std::make_unique<PosBootstrapController>(repository, clock);
        held.armed = true;
        QCoro::Task<> loading = each.start(*context, repository);
        ASSERT_TRUE(waitUntil([&] { return held.holding; }));
        context.reset();
        held.released.wake();
        ASSERT_TRUE(waitUntil([&] { return loading.isReady(); })) << "the load ends";
        await(std::move(loading));
    }
}
