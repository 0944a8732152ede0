#include "core/errors/app_exception.h"
#include "core/offline/memory_offline_store.h"
#include "features/auth/application/login_controller.h"
#include "support/app_failure.h"
#include "support/async_test.h"
#include "support/backoffice_fixture.h"

using namespace tpos;

namespace {
const QString loginDemoPhone = QString::fromLatin1(TestBackoffice::demoPhone);
const QString loginDemoPassword = QString::fromLatin1(TestBackoffice::demoPassword);
const QString demoDigits = QStringLiteral("50001234");
const QString bcrypt = QStringLiteral("$2a$10$abcdefghijklmnopqrstuuN3uQ3F5mN0Qy2m5z8d4H6QvQyUe5B2e");
} // namespace

// The sign-in against the demo store, with the terminal's preparation steps recorded.
class LoginControllerTest : public BackofficeFixture {
protected:
    void SetUp() override {
        BackofficeFixture::SetUp();
        backoffice->seedDemoStore();
        // Fresh state each time: the table test below runs its cases through SetUp again.
        storage = std::make_shared<AppStorage>(std::make_shared<MemorySecureStore>(),
                                               std::make_shared<MemoryPreferencesStore>());
        store = std::make_shared<MemoryOfflineStore>();
        employees = std::make_shared<EmployeeLocalRepository>(store);
        staffFromSync = {
            Json::parse(R"({"id":51,"name":"Cashier","role":"cashier","pin_hash":")" + bcrypt.toStdString() +
                        "\"}"),
            Json::parse(R"({"id":53,"name":"Former","role":"cashier","is_active":false})"),
        };
        failedInSync = 0;
        steps.clear();
        progress.clear();
        api = std::shared_ptr<ApiClient>(std::move(client));
        std::shared_ptr<AppStorage> tokens = storage;
        api->setTokenReader([tokens]() { return tokens->getSecureString(QStringLiteral("auth_token")); });
        AuthRepository::Collaborators a;
        a.client = api;
        a.storage = storage;
        a.store = store;
        a.registerContext = std::make_shared<AuthRegisterContext>(
            std::make_shared<PosBootstrapRepository>(api, store, std::make_shared<OfflineQueue>(store)));
        a.pushMessaging = std::make_shared<UnavailablePushMessagingClient>();
        auth = std::make_shared<AuthRepository>(a);

        LoginController::Collaborators c;
        c.auth = auth;
        c.employees = employees;
        c.synchronize = [this]() -> QCoro::Task<int> {
            steps << QStringLiteral("sync");
            for (const Json& employee : staffFromSync) {
                auto saving = employees->save(Employee::fromJson(employee));
                co_await std::move(saving);
            }
            co_return failedInSync;
        };
        c.restoreCart = [this]() -> QCoro::Task<> {
            steps << QStringLiteral("cart");
            co_return;
        };
        c.restoreShift = [this]() -> QCoro::Task<> {
            steps << QStringLiteral("shift");
            co_return;
        };
        c.invalidateSession = [this]() { steps << QStringLiteral("invalidate"); };
        controller = std::make_shared<LoginController>(c);
    }

    QCoro::Task<AuthLoginMode> signIn(const QString& password = loginDemoPassword) {
        return controller->signIn(password, demoDigits,
                                  [this](LoginProgress step) { progress.push_back(step); });
    }
    Json credentialRecord() {
        const auto text = await(storage->getSecureString(QStringLiteral("offline_employee_credentials")));
        const Json map = text ? Json::parse(text->toStdString()) : Json::object();
        const std::string key = toStdString(OfflineCredentialStore::phoneKey(loginDemoPhone));
        return map.contains(key) ? map[key] : Json();
    }
    bool signedIn() { return await(storage->getSecureString(QStringLiteral("auth_token"))).has_value(); }

    std::shared_ptr<ApiClient> api;
    std::shared_ptr<AppStorage> storage;
    std::shared_ptr<MemoryOfflineStore> store;
    std::shared_ptr<EmployeeLocalRepository> employees;
    std::shared_ptr<AuthRepository> auth;
    std::shared_ptr<LoginController> controller;

    // What the synchronisation brings into the staff cache, and how many items fail in it.
    std::vector<Json> staffFromSync;
    int failedInSync = 0;
    QStringList steps;
    std::vector<LoginProgress> progress;
};

TEST_F(LoginControllerTest, OnlineSignInPreparesTheTerminalInOrder) {
    EXPECT_EQ(await(signIn()), AuthLoginMode::online);
    EXPECT_EQ(steps, QStringList({"sync", "invalidate", "cart", "shift"}));
    EXPECT_EQ(progress, std::vector<LoginProgress>{LoginProgress::preparingData});
    EXPECT_EQ(credentialRecord()["offline_ready"], true) << "usable offline once prepared";
    EXPECT_TRUE(signedIn());
}

TEST_F(LoginControllerTest, AFailureAfterSignInSignsTheAccountOutAgain) {
    struct Case {
        std::function<void()> setUp;
        const char* code;
        const char* message;
        const char* why;
    };
    const Case cases[] = {
        {[this] { failedInSync = 2; }, "pos_initial_sync_failed", "Initial POS synchronization failed: 2",
         "two items failed in the first synchronisation"},
        {[this] { staffFromSync.clear(); }, "pos_employee_cache_incomplete",
         "Employee cache is incomplete: 0", "no staff stored at all"},
        {[this] {
             staffFromSync.push_back(Json::parse(R"({"id":52,"name":"New","role":"cashier"})"));
             staffFromSync.push_back(
                 Json::parse(R"({"id":54,"name":"Plain","role":"cashier","pin":"1234"})"));
         },
         "pos_employee_cache_incomplete", "Employee cache is incomplete: 2",
         "active staff without a PIN hash are counted, although the directory hides them"},
    };
    for (const Case& c : cases) {
        SetUp();
        c.setUp();
        const auto error = failureOf(signIn());
        ASSERT_TRUE(error) << c.why;
        EXPECT_EQ(error->code(), QString::fromUtf8(c.code)) << c.why;
        EXPECT_EQ(error->message(), QString::fromUtf8(c.message)) << c.why;
        EXPECT_FALSE(signedIn()) << c.why;
        EXPECT_FALSE(api->authToken()) << c.why;
        EXPECT_EQ(credentialRecord()["offline_ready"], false) << c.why << ": never marked ready";
        EXPECT_FALSE(steps.contains("cart")) << c.why;
        EXPECT_EQ(steps.last(), "invalidate") << c.why << ": the session is evaluated again";
    }
}

TEST_F(LoginControllerTest, RefusedCredentialsAreOnlyPassedOn) {
    const auto error = failureOf(signIn(QStringLiteral("wrong")));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), "invalid_credentials");
    EXPECT_TRUE(steps.isEmpty()) << "nothing to sign out or evaluate again";
    EXPECT_TRUE(progress.empty());
}

TEST_F(LoginControllerTest, OfflineSignInSkipsTheSynchronisationAndKeepsTheReadyMark) {
    await(signIn());
    const Json readyAt = credentialRecord()["offline_ready_at"];
    await(auth->logout());
    // The kept context comes back for the offline start.
    Json context = Json::parse(R"({"store":{"id":1},"user":{"id":9001},"device":{"id":71},
        "register":{"id":11},"offline_settings":{"allow_offline_sales":true},"_cached_at":"2020-01-01T00:00:00Z"})");
    await(store->put(QStringLiteral("bootstrap"), QStringLiteral("employee_") + loginDemoPhone, context));
    BackofficeReply dropped;
    dropped.drop = true;
    backoffice->script("POST", QStringLiteral("/api/auth/login"), dropped, -1);
    steps.clear();
    progress.clear();

    EXPECT_EQ(await(signIn()), AuthLoginMode::offline);
    EXPECT_EQ(steps, QStringList({"invalidate", "cart", "shift"}));
    EXPECT_EQ(progress, std::vector<LoginProgress>{LoginProgress::openingLocalData});
    EXPECT_EQ(credentialRecord()["offline_ready_at"], readyAt) << "not marked ready again";
}
