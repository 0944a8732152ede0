#include "features/register/data/pos_bootstrap_repository.h"
#include "features/startup/application/startup_failure.h"
#include "features/startup/application/startup_pos_validation.h"
#include "support/app_failure.h"
#include "support/failing_offline_store.h"
#include "support/sync_fixture.h"

using namespace tpos;

// The demo store with this terminal linked to its main register, the context stored, and the
// validation over the real repository, synchronisation engine and client.
class StartupPosValidationTest : public SyncFixture {
protected:
    void SetUp() override {
        losing = std::make_shared<tpos::testing::FailingOfflineStore>();
        store = losing;
        SyncFixture::SetUp();
        backoffice->seedDemoStore();
        BackofficeJson device = BackofficeJson::object();
        device["id"] = 71;
        device["device_code"] = "pos-startup-test";
        device["register_id"] = 11;
        backoffice->state().devices.push_back(device);
        await(store->setMetadata(QStringLiteral("pos_device_code"), Json("pos-startup-test")));
        registerContext = std::make_shared<PosBootstrapRepository>(api, store, queue, clock);
        validation = std::make_shared<StartupPosValidation>(
            StartupPosValidation::Collaborators{registerContext, sync, api});
    }

    void storeContext() {
        await(registerContext->load());
        backoffice->clearRequests();
    }
    Json storedContext() {
        return await(store->get(PosBootstrapRepository::collection, PosBootstrapRepository::activeKey))
            .value();
    }
    qsizetype contextChecks() const { return backoffice->requestsTo("/api/pos/context").size(); }

    // Loses the register context when a synchronisation run is stamped (`loseContextOnSync`), as
    // when the run replaced it with nothing.
    std::shared_ptr<tpos::testing::FailingOfflineStore> losing;
    void loseContextOnSync() {
        auto lost = std::make_shared<bool>(false);
        losing->beforeCall = [lost](const tpos::testing::StoreCall& call) {
            if (call.is(tpos::testing::StoreCall::Kind::setMetadata, QStringLiteral("last_sync_at")))
                *lost = true;
        };
        losing->loses = [lost](const tpos::testing::StoreCall& call) {
            return *lost && call.collection == PosBootstrapRepository::collection;
        };
    }
    std::shared_ptr<PosBootstrapRepository> registerContext;
    std::shared_ptr<StartupPosValidation> validation;
};

TEST_F(StartupPosValidationTest, OnlineStartConfirmsTheContextThenSynchronisesOnce) {
    storeContext();
    const PosBootstrap context = await(validation->validate());
    EXPECT_EQ(context.posRegister.id, "11");
    QStringList paths;
    for (const BackofficeRequest& request : backoffice->requests())
        paths << request.rawPath;
    ASSERT_EQ(contextChecks(), 1);
    EXPECT_EQ(pullRequests(), 1);
    EXPECT_LT(paths.indexOf("/api/pos/context"), paths.indexOf("/api/pos/sync/pull"))
        << "the context is confirmed before the run";
    EXPECT_EQ(backoffice->requestsTo("/api/pos/bootstrap").size(), 0)
        << "the run does not reload the context";
}

TEST_F(StartupPosValidationTest, AnUnreachableServerLeavesTheStoredContextInUse) {
    struct Case {
        int status;
        bool connected;
        qsizetype contextChecks;
        const char* why;
    };
    const Case cases[] = {
        {503, true, 1, "a server error skips the rest: no synchronisation"},
        {500, true, 1, "any status of 500 and above"},
        {0, false, 0, "no connection: neither the check nor the run is tried"},
    };
    storeContext();
    for (const Case& c : cases) {
        backoffice->clearRequests();
        backoffice->clearScripts();
        if (c.status) {
            backoffice->script("GET", QStringLiteral("/api/pos/context"),
                               TestBackoffice::fail(c.status, QStringLiteral("down"), QStringLiteral("down")),
                               -1);
        }
        connectivity->setConnected(c.connected);
        EXPECT_EQ(await(validation->validate()).posRegister.id, "11") << c.why;
        EXPECT_EQ(contextChecks(), c.contextChecks) << c.why;
        EXPECT_EQ(pullRequests() + pushRequests(), 0) << c.why;
    }

    // Nothing listening at all.
    auto unreachable = std::shared_ptr<ApiClient>(makeClient(closedPortUrl()));
    connectivity->setConnected(true);
    StartupPosValidation offline({registerContext, sync, unreachable});
    EXPECT_EQ(await(offline.validate()).posRegister.id, "11");
}

TEST_F(StartupPosValidationTest, ARefusalOfTheContextEndsTheValidation) {
    storeContext();
    struct Case {
        int status;
        AppExceptionType type;
    };
    for (const Case& c : {Case{403, AppExceptionType::forbidden}, Case{422, AppExceptionType::validation}}) {
        backoffice->clearRequests();
        backoffice->script(
            "GET", QStringLiteral("/api/pos/context"),
            TestBackoffice::fail(c.status, QStringLiteral("refused"), QStringLiteral("Register disabled")));
        const std::optional<AppException> failure = failureOf(validation->validate());
        ASSERT_TRUE(failure) << c.status;
        EXPECT_EQ(failure->type(), c.type);
        EXPECT_EQ(failure->statusCode(), c.status);
        EXPECT_EQ(pullRequests(), 0) << "no run after a refusal";
    }
}

TEST_F(StartupPosValidationTest, NoUsableStoredContextMeansSigningInAgain) {
    const auto missing = [&] {
        try {
            await(validation->validate());
        } catch (const MissingLocalBootstrapException&) {
            return true;
        }
        return false;
    };
    EXPECT_TRUE(missing()) << "nothing stored";
    EXPECT_EQ(contextChecks(), 0) << "the server is not asked about a context the terminal lacks";

    storeContext();
    Json noStore = storedContext();
    noStore["store"] = Json::object();
    await(store->put(PosBootstrapRepository::collection, PosBootstrapRepository::activeKey, noStore));
    EXPECT_TRUE(missing()) << "a stored copy without a store counts as none";
    EXPECT_EQ(contextChecks(), 0);

    storeContext();
    loseContextOnSync();
    EXPECT_TRUE(missing()) << "the context read again after the run is gone";
    EXPECT_EQ(pullRequests(), 1);
}

TEST_F(StartupPosValidationTest, AContextWithoutARegisterRaisesTheCheckInBothLanguages) {
    storeContext();
    Json record = storedContext();
    record["register"]["id"] = "null";
    record["register"]["code"] = " ";
    await(store->put(PosBootstrapRepository::collection, PosBootstrapRepository::activeKey, record));
    connectivity->setConnected(false);
    try {
        await(validation->validate());
        FAIL() << "validated a context without a register";
    } catch (const StartupContextException& error) {
        EXPECT_EQ(error.arabicMessage(), QStringLiteral("يجب اختيار صندوق/كاشير قبل البيع."));
        EXPECT_EQ(error.englishMessage(),
                  QStringLiteral("A register/cashier must be selected before selling."));
    }
}

// Checks that only matter without the server (the copy's saving time, offline sales allowed) never
// sign the terminal out: online the server confirms the context, offline the screen waits with a
// retry and the account stays signed in.
TEST_F(StartupPosValidationTest, OfflineOnlyChecksDoNotEndTheSession) {
    struct Case {
        const char* why;
        std::function<void(Json&)> spoil;
        const char* english;
    };
    const Case cases[] = {
        {"clock turned back", [](Json& record) { record["_cached_at"] = "2030-01-01T00:00:00.000Z"; },
         "The time of the local copy is not valid. Connect to the server to update this terminal."},
        {"offline sales not allowed",
         [](Json& record) { record["offline_settings"]["allow_offline_sales"] = false; },
         "Selling without a connection is not allowed on this terminal."},
        {"no saving time", [](Json& record) { record.erase("_cached_at"); },
         "The local POS copy is out of date and needs a connection to the server."},
    };
    for (const Case& c : cases) {
        storeContext();
        Json record = storedContext();
        c.spoil(record);
        await(store->put(PosBootstrapRepository::collection, PosBootstrapRepository::activeKey, record));

        connectivity->setConnected(true);
        EXPECT_EQ(await(validation->validate()).posRegister.id, "11") << c.why;
        EXPECT_EQ(contextChecks(), 1) << c.why << ": confirmed with the server";
        EXPECT_EQ(pullRequests(), 1) << c.why;

        await(store->put(PosBootstrapRepository::collection, PosBootstrapRepository::activeKey, record));
        for (bool connected : {false, true}) {
            backoffice->clearRequests();
            backoffice->clearScripts();
            connectivity->setConnected(connected);
            if (connected) {
                backoffice->script("GET", QStringLiteral("/api/pos/context"),
                                   TestBackoffice::fail(503, QStringLiteral("down"), QStringLiteral("down")),
                                   -1);
            }
            try {
                await(validation->validate());
                ADD_FAILURE() << c.why << ": a copy refused offline served without the server";
            } catch (const StartupContextException& error) {
                EXPECT_EQ(error.englishMessage(), QString::fromUtf8(c.english)) << c.why;
                EXPECT_FALSE(StartupFailure::isAuthenticationError(std::current_exception()))
                    << c.why << ": the account stays signed in";
            }
        }
        backoffice->clearScripts();
        connectivity->setConnected(true);
    }
}
