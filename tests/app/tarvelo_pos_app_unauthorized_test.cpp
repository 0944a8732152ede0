#include "app/tarvelo_pos_app.h"
#include "core/errors/app_logger.h"
#include "core/offline/offline_queue.h"
#include "core/storage/app_storage.h"
#include "core/sync/connectivity_monitor.h"
#include "core/update/app_update_service.h"
#include "core/update/patch_update_service.h"
#include "features/sync/data/sync_service.h"
#include "shared/ui/router/router_view.h"
#include "support/async_test.h"
#include "support/backoffice_fixture.h"

#include <QMainWindow>

using namespace tpos;

// The root view over a real back-office: a 401 for the token in use signs the store account out.
class RootUnauthorizedTest : public BackofficeFixture {
protected:
    void SetUp() override {
        BackofficeFixture::SetUp();
        api = std::shared_ptr<ApiClient>(std::move(client));
        container.overrideWith(apiClientProvider, api);
        container.overrideWith(connectivityProvider, std::shared_ptr<ConnectivityMonitor>(
                                                         std::make_shared<ManualConnectivityMonitor>(true)));
        container.overrideWith(appUpdateServiceProvider, std::make_shared<AppUpdateService>(
                                                             AppUpdateService::defaultCollaborators("")));
        container.overrideWith(patchUpdateServiceProvider, std::make_shared<PatchUpdateService>(
                                                               std::make_shared<UnavailablePatchUpdater>()));
        root = new TarveloPosApp(container, &window);
        window.setCentralWidget(root);
        root->router()->setTransitionsEnabled(false);
        // Away from the start-up screen, which sends a terminal without a session to "/login" itself.
        root->router()->go(QStringLiteral("/dashboard"));
        AppLogger::setSink([this](const QString& line) { logLines << line; });
    }
    void TearDown() override {
        AppLogger::setSink(nullptr);
        ApiClient::setUnauthorizedHandler(nullptr);
    }

    QString signInWith(const QString& token) {
        await(container.read(appStorageProvider)->setSecureString(QStringLiteral("auth_token"), token));
        api->setAuthToken(token);
        return token;
    }
    std::optional<QString> storedToken() {
        return await(container.read(appStorageProvider)->getSecureString(QStringLiteral("auth_token")));
    }
    int signOuts() const { return logLines.filter(QStringLiteral("auth.session.logout")).size(); }

    std::shared_ptr<ApiClient> api;
    ProviderContainer container;
    QMainWindow window;
    TarveloPosApp* root = nullptr;
    QStringList logLines;
};

TEST_F(RootUnauthorizedTest, A401ForTheCurrentTokenSignsOutOnceAndShowsLogin) {
    signInWith(backoffice->issueToken());
    backoffice->revokeTokens();
    // Two requests rejected for the same token: one sign-out.
    auto first = api->send("GET", QStringLiteral("/api/pos/context"));
    auto second = api->send("GET", QStringLiteral("/api/pos/context"));
    EXPECT_EQ(await(std::move(first)).status, 401);
    EXPECT_EQ(await(std::move(second)).status, 401);
    // Both answers are in, so every check they started is counted; each has ended at zero.
    ASSERT_TRUE(waitUntil([&] {
        return root->unauthorizedChecksUnderWay() == 0 &&
               root->router()->location() == QStringLiteral("/login");
    }));
    EXPECT_EQ(signOuts(), 1);
    EXPECT_FALSE(storedToken());
    EXPECT_FALSE(api->authorizationHeader());
}

TEST_F(RootUnauthorizedTest, A401ForAnOlderTokenIsIgnored) {
    const QString older = signInWith(backoffice->issueToken());
    BackofficeReply late = TestBackoffice::fail(401, QStringLiteral("unauthenticated"), QStringLiteral("x"));
    late.delayMs = 300;
    backoffice->script("GET", QStringLiteral("/api/pos/context"), late);
    auto request = api->send("GET", QStringLiteral("/api/pos/context"));
    // The account signs in again while the old request is still under way.
    const QString newer = signInWith(backoffice->issueToken());
    EXPECT_EQ(await(std::move(request)).status, 401);
    EXPECT_EQ(backoffice->lastRequest().header("Authorization"), "Bearer " + older.toUtf8());
    ASSERT_TRUE(waitUntil([&] { return root->unauthorizedChecksUnderWay() == 0; }));
    EXPECT_EQ(signOuts(), 0);
    EXPECT_EQ(storedToken(), newer);
    EXPECT_NE(root->router()->location(), QStringLiteral("/login"));
}

// A back-office that answers a synchronisation with a 401 echoing the token: the sign-out the first
// answer starts lets go of the token while the run still records the answers to its other
// requests. None of what the run stores may hold the token, and once the run has ended the token
// is no longer kept for blanking.
TEST_F(RootUnauthorizedTest, ATokenEchoedBy401sDuringASynchronisationIsStoredNowhere) {
    const QString token = signInWith(backoffice->issueToken());
    const QString secret = token.section(QLatin1Char('|'), 1);
    const std::shared_ptr<OfflineQueue> queue = container.read(offlineQueueProvider);
    for (const char* sale : {"inv-401-a", "inv-401-b"}) {
        await(queue->enqueue(QStringLiteral("pos_invoice"), QString::fromLatin1(sale),
                             QStringLiteral("create"),
                             Json{{"local_offline_uuid", sale}, {"total_fils", 1500}}));
    }
    const BackofficeReply expired = TestBackoffice::fail(
        401, QStringLiteral("token_expired"), QStringLiteral("token %1 expired (id %2)").arg(token, secret));
    backoffice->script("POST", QStringLiteral("/api/pos/sync/push"), expired, -1);
    backoffice->script("GET", QStringLiteral("/api/pos/sync/pull"), expired, -1);

    const SyncResult result = await(container.read(syncServiceProvider)->synchronize(false));
    ASSERT_TRUE(waitUntil([&] {
        return root->unauthorizedChecksUnderWay() == 0 &&
               root->router()->location() == QStringLiteral("/login");
    }));
    EXPECT_GE(result.failed, 2);

    const std::shared_ptr<OfflineStore> store = container.read(offlineStoreProvider);
    QStringList stages;
    QStringList stored;
    for (const Json& record : await(store->getAll(QStringLiteral("sync_errors")))) {
        stages << toQString(record.value("stage", ""));
        stored << toQString(record.dump());
    }
    for (const Json& entry : await(store->getAll(OfflineQueue::collection)))
        stored << toQString(entry.dump());
    stored << toQString(await(store->getMetadata(QStringLiteral("last_sync_error"))).dump());
    for (const char* stage : {"push_batch", "push_item", "pull"})
        EXPECT_TRUE(stages.contains(QString::fromLatin1(stage))) << stage << " recorded";
    for (const QString& text : stored) {
        EXPECT_FALSE(text.contains(secret)) << text.toStdString();
        EXPECT_FALSE(text.contains(token)) << text.toStdString();
    }
    EXPECT_EQ(SecretText::redact(token), token) << "the token is let go of once the run has ended";
}

TEST(ApiClientProviderTokenReader, SendsTheStoredAccountToken) {
    TestBackoffice backoffice;
    ASSERT_NE(backoffice.listen(0), 0);
    const QByteArray saved = qgetenv("TARVELO_POS_API_BASE_URL");
    qputenv("TARVELO_POS_API_BASE_URL", backoffice.baseUrl().toUtf8());
    ProviderContainer container;
    const std::shared_ptr<ApiClient> api = container.read(apiClientProvider);
    if (saved.isNull())
        qunsetenv("TARVELO_POS_API_BASE_URL");
    else
        qputenv("TARVELO_POS_API_BASE_URL", saved);
    const QString token = backoffice.issueToken();
    await(container.read(appStorageProvider)->setSecureString(QStringLiteral("auth_token"), token));
    const ApiHttpResponse response = await(api->send("GET", QStringLiteral("/api/pos/context")));
    EXPECT_EQ(backoffice.lastRequest().header("Authorization"), "Bearer " + token.toUtf8());
    EXPECT_NE(response.status, 401);
}
