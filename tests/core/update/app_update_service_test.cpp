#include "core/api/api_client.h"
#include "core/storage/app_storage.h"
#include "core/storage/preferences_store.h"
#include "core/storage/secure_store.h"
#include "core/update/app_update_service.h"
#include "core/update/patch_update_service.h"
#include "support/async_test.h"
#include "test_backoffice.h"

#include <QHostAddress>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <gtest/gtest.h>

using namespace tpos;
using namespace std::chrono_literals;

namespace {
// The vendor's update endpoint on 127.0.0.1, answering from a script of replies.
class UpdateServer {
public:
    struct Reply {
        QHttpServerResponse::StatusCode status = QHttpServerResponse::StatusCode::Ok;
        QByteArray body;
    };

    UpdateServer() {
        _server.route(AppUpdateService::endpointPath, QHttpServerRequest::Method::Post,
                      [this](const QHttpServerRequest& request) {
                          requests.push_back(Json::parse(request.body().toStdString(), nullptr, false));
                          languages.push_back(request.value("Accept-Language"));
                          const Reply reply = replies.empty() ? Reply{} : replies.front();
                          if (replies.size() > 1) replies.erase(replies.begin());
                          return QHttpServerResponse("application/json", reply.body, reply.status);
                      });
        _port = _server.listen(QHostAddress::LocalHost, 0);
    }
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(_port); }

    std::vector<Reply> replies;
    std::vector<Json> requests;
    std::vector<QByteArray> languages;

private:
    QHttpServer _server;
    quint16 _port = 0;
};

struct Fixture {
    std::vector<std::chrono::milliseconds> waits;
    QHash<QString, QString> preferences;
    QStringList connection;
    std::vector<QUrl> opened;

    AppUpdateService::Collaborators collaborators(const QString& baseUrl) {
        auto c = AppUpdateService::defaultCollaborators(baseUrl);
        c.delay = [this](std::chrono::milliseconds wait) -> QCoro::Task<> {
            waits.push_back(wait); // no real waiting in tests
            co_return;
        };
        c.connectionKinds = [this] { return connection; };
        c.versionInfo = [] { return AppVersionInfo{"Tarvelo POS", "tarvelo_pos", "2.0.2", "17"}; };
        c.readPreference = [this](QString key) -> QCoro::Task<std::optional<QString>> {
            if (!preferences.contains(key)) co_return std::nullopt;
            co_return preferences.value(key);
        };
        c.writePreference = [this](QString key, QString value) -> QCoro::Task<> {
            preferences.insert(key, value);
            co_return;
        };
        c.openUrl = [this](const QUrl& url) {
            opened.push_back(url);
            return true;
        };
        return c;
    }
};
} // namespace

TEST(AppUpdateService, SendsTheCheckAndReadsTheReply) {
    UpdateServer server;
    server.replies = {
        {QHttpServerResponse::StatusCode::Ok,
         R"({"success":true,"data":{"latest_version":"2.0.3","download_url":"https://x/p.msix"}})"}};
    Fixture fixture;
    AppUpdateService service(fixture.collaborators(server.baseUrl()));
    const AppUpdateInfo info = await(service.checkForUpdate("ar"));
    EXPECT_EQ(info.status, AppUpdateStatus::available);
    EXPECT_EQ(info.latestVersion, "2.0.3");
    EXPECT_EQ(info.downloadUrl, "https://x/p.msix");
    ASSERT_EQ(server.requests.size(), 1u);
    const Json& body = server.requests[0];
    EXPECT_EQ(body["app_key"], "pos");
    EXPECT_EQ(body["platform"], "windows");
    EXPECT_EQ(body["distribution"], "direct_msix");
    EXPECT_EQ(body["channel"], "stable");
    EXPECT_EQ(body["version"], "2.0.2");
    EXPECT_EQ(body["build_number"], 17) << "the build number goes as an integer";
    EXPECT_EQ(body["device_name"], "Tarvelo POS");
    EXPECT_EQ(body["os_version"], "windows");
    EXPECT_EQ(body["metadata"]["package_name"], "tarvelo_pos");
    EXPECT_TRUE(body["metadata"]["installer_store"].is_null());
    EXPECT_EQ(server.languages[0], "ar");
    EXPECT_TRUE(fixture.waits.empty());
}

TEST(AppUpdateService, TheTestBackofficeReportsTheBuildUpToDate) {
    TestBackoffice backoffice;
    ASSERT_NE(backoffice.listen(0), 0);
    Fixture fixture;
    AppUpdateService service(fixture.collaborators(backoffice.baseUrl()));
    const AppUpdateInfo info = await(service.checkForUpdate("ar"));
    EXPECT_EQ(info.status, AppUpdateStatus::upToDate) << "no token needed for the update check";
    EXPECT_TRUE(fixture.waits.empty());
}

TEST(AppUpdateService, RetriesThreeTimesTwoAndFourSecondsApart) {
    struct Case {
        std::vector<UpdateServer::Reply> replies;
        AppUpdateStatus status;
        size_t requests;
        std::vector<std::chrono::milliseconds> waits;
        const char* why;
    };
    using Status = QHttpServerResponse::StatusCode;
    const Case cases[] = {
        {{{Status::InternalServerError, "{}"}},
         AppUpdateStatus::failed,
         3,
         {2000ms, 4000ms},
         "server errors"},
        {{{Status::Ok, "[1,2]"}},
         AppUpdateStatus::failed,
         3,
         {2000ms, 4000ms},
         "a reply that is not an object"},
        {{{Status::Ok, "not json"}},
         AppUpdateStatus::failed,
         3,
         {2000ms, 4000ms},
         "a reply that does not parse"},
        {{{Status::BadGateway, "{}"}, {Status::Ok, R"({"data":{"update_available":false}})"}},
         AppUpdateStatus::upToDate,
         2,
         {2000ms},
         "the second attempt answers"},
        {{{Status::Ok, ""}}, AppUpdateStatus::upToDate, 1, {}, "an empty body counts as an empty object"},
    };
    for (const Case& c : cases) {
        UpdateServer server;
        server.replies = c.replies;
        Fixture fixture;
        AppUpdateService service(fixture.collaborators(server.baseUrl()));
        const AppUpdateInfo info = await(service.checkForUpdate("en"));
        EXPECT_EQ(info.status, c.status) << c.why;
        EXPECT_EQ(server.requests.size(), c.requests) << c.why;
        EXPECT_EQ(fixture.waits, c.waits) << c.why;
        EXPECT_EQ(info.currentVersion, "2.0.2") << c.why;
    }
}

TEST(AppUpdateService, OfflineSendsNothingAndStillWaitsBetweenAttempts) {
    UpdateServer server;
    Fixture fixture;
    fixture.connection = {"none"};
    AppUpdateService service(fixture.collaborators(server.baseUrl()));
    EXPECT_EQ(await(service.checkForUpdate("ar")).status, AppUpdateStatus::offline);
    EXPECT_TRUE(server.requests.empty());
    EXPECT_EQ(fixture.waits, (std::vector<std::chrono::milliseconds>{2000ms, 4000ms}));

    fixture.connection = {"none", "wifi"};
    fixture.waits.clear();
    EXPECT_NE(await(service.checkForUpdate("ar")).status, AppUpdateStatus::offline)
        << "one live connection is enough";
}

TEST(AppUpdateService, DisabledUnreadableVersionAndAnEndpointThatIsDown) {
    Fixture fixture;
    AppUpdateService disabled(fixture.collaborators(""));
    EXPECT_EQ(await(disabled.checkForUpdate("ar")).status, AppUpdateStatus::disabled);

    auto broken = fixture.collaborators("http://127.0.0.1:9");
    broken.versionInfo = []() -> AppVersionInfo { throw std::runtime_error("no version resource"); };
    AppUpdateService unreadable(broken);
    const AppUpdateInfo info = await(unreadable.checkForUpdate("ar"));
    EXPECT_EQ(info.status, AppUpdateStatus::failed);
    EXPECT_TRUE(info.currentVersion.isEmpty());
    EXPECT_TRUE(fixture.waits.empty()) << "no attempt at all";

    // Nothing listens on the discard port: connection refused on every attempt.
    AppUpdateService down(fixture.collaborators("http://127.0.0.1:9"));
    EXPECT_EQ(await(down.checkForUpdate("ar")).status, AppUpdateStatus::failed);
    EXPECT_EQ(fixture.waits.size(), 2u);
}

TEST(AppUpdateService, KeepsOneInstallationIdentifier) {
    UpdateServer server;
    Fixture fixture;
    AppUpdateService service(fixture.collaborators(server.baseUrl()));
    await(service.checkForUpdate("ar"));
    await(service.checkForUpdate("ar"));
    ASSERT_EQ(server.requests.size(), 2u);
    const QString first = server.requests[0]["device_id"].get<QString>();
    EXPECT_TRUE(first.startsWith("tarvelo_pos-")) << first.toStdString();
    EXPECT_EQ(first.split('-').size(), 3);
    EXPECT_EQ(server.requests[1]["device_id"].get<QString>(), first);
    EXPECT_EQ(fixture.preferences.value(AppUpdateService::installationIdKey), first);

    // A later start reads the stored identifier.
    AppUpdateService restarted(fixture.collaborators(server.baseUrl()));
    await(restarted.checkForUpdate("ar"));
    EXPECT_EQ(server.requests[2]["device_id"].get<QString>(), first);
}

TEST(AppUpdateService, OpensOnlySecureWebAddresses) {
    struct Case {
        std::optional<QString> url;
        bool opened;
        const char* why;
    };
    const Case cases[] = {
        {"https://downloads.example/pos.msix", true, "https"},
        {" HTTPS://downloads.example/pos.msix ", true, "trimmed, scheme in capitals"},
        {"http://downloads.example/pos.msix", false, "plain http can be tampered with on the way"},
        {"file:///C:/Windows/System32/calc.exe", false, "a local program"},
        {"ms-appinstaller:?source=https://x/a.appinstaller", false, "another handler"},
        {"javascript:alert(1)", false, "script"},
        {"   ", false, "blank"},
        {std::nullopt, false, "none"},
        {"https://", false, "no host"},
        {"https://192.168.1.20/pos.msix", false, "an address inside the shop's network"},
        {"https://user:pass@downloads.example/pos.msix", false, "user information"},
    };
    for (const Case& c : cases) {
        Fixture fixture;
        AppUpdateService service(fixture.collaborators(""));
        AppUpdateInfo info;
        info.downloadUrl = c.url;
        EXPECT_EQ(service.openUpdate(info), c.opened) << c.why;
        EXPECT_EQ(fixture.opened.size(), c.opened ? 1u : 0u) << c.why;
    }
}

namespace {
class ScriptedPatchUpdater : public PatchUpdater {
public:
    Status status = Status::upToDate;
    bool fail = false;
    QStringList calls;
    bool isAvailable() const override { return true; }
    QCoro::Task<Status> checkForUpdate(QString track) override {
        calls << "check:" + track;
        if (fail) throw std::runtime_error("patch server unreachable");
        co_return status;
    }
    QCoro::Task<> update(QString track) override {
        calls << "update:" + track;
        co_return;
    }
};
} // namespace

TEST(PatchUpdateService, AnswersForEachUpdaterState) {
    EXPECT_EQ(
        await(
            PatchUpdateService(std::make_shared<UnavailablePatchUpdater>()).checkAndDownload(true, "stable")),
        PatchUpdateResult::unavailable)
        << "this platform has no patch updater";

    struct Case {
        bool enabled;
        PatchUpdater::Status status;
        bool fail;
        PatchUpdateResult result;
        QStringList calls;
        const char* why;
    };
    const Case cases[] = {
        {false,
         PatchUpdater::Status::outdated,
         false,
         PatchUpdateResult::disabled,
         {},
         "disabled: updater untouched"},
        {true,
         PatchUpdater::Status::upToDate,
         false,
         PatchUpdateResult::upToDate,
         {"check:beta"},
         "up to date"},
        {true,
         PatchUpdater::Status::outdated,
         false,
         PatchUpdateResult::readyToRestart,
         {"check:beta", "update:beta"},
         "newer patch installed"},
        {true,
         PatchUpdater::Status::restartRequired,
         false,
         PatchUpdateResult::readyToRestart,
         {"check:beta"},
         "installed, waiting for a restart"},
        {true, PatchUpdater::Status::upToDate, true, PatchUpdateResult::failed, {"check:beta"}, "an error"},
    };
    for (const Case& c : cases) {
        auto updater = std::make_shared<ScriptedPatchUpdater>();
        updater->status = c.status;
        updater->fail = c.fail;
        EXPECT_EQ(await(PatchUpdateService(updater).checkAndDownload(c.enabled, " beta ")), c.result)
            << c.why;
        EXPECT_EQ(updater->calls, c.calls) << c.why;
    }
}

// The program's own service: the address it checks and the identifier it keeps.
TEST(AppUpdateServiceProvider, ChecksTheServerAddressOfTheBuildAndKeepsItsIdentifier) {
    const QByteArray saved = qgetenv("TARVELO_POS_API_BASE_URL");
    auto memoryPreferences = std::make_shared<MemoryPreferencesStore>();
    auto build = [&] {
        ProviderContainer container;
        container.overrideWith(preferencesStoreProvider,
                               std::shared_ptr<PreferencesStore>(memoryPreferences));
        container.overrideWith(secureStoreProvider,
                               std::shared_ptr<SecureStore>(std::make_shared<MemorySecureStore>()));
        return container.read(appUpdateServiceProvider);
    };
    const QString endpointPath = QString::fromLatin1(AppUpdateService::endpointPath);
    const QString built = ApiClient::defaultBaseUrl();

    qunsetenv("TARVELO_POS_API_BASE_URL");
    EXPECT_EQ(build()->collaborators().endpoint.toString(), ApiClient::defaultBaseUrl() + endpointPath)
        << "a production build checks the address it was built with";
    EXPECT_FALSE(build()->collaborators().endpoint.isEmpty());

    for (const char* refused : {"http://updates.example.com", "ftp://127.0.0.1", "not a url"}) {
        qputenv("TARVELO_POS_API_BASE_URL", refused);
        EXPECT_EQ(build()->collaborators().endpoint.toString(), built + endpointPath)
            << refused << ": the override is held to https or this machine";
    }

    UpdateServer server;
    qputenv("TARVELO_POS_API_BASE_URL", server.baseUrl().toUtf8());
    auto runOnce = [&] {
        AppUpdateService::Collaborators c = build()->collaborators();
        EXPECT_EQ(c.endpoint.toString(), server.baseUrl() + endpointPath);
        c.connectionKinds = [] { return QStringList{QStringLiteral("ethernet")}; };
        c.versionInfo = [] { return AppVersionInfo{"Tarvelo POS", "tarvelo_pos", "2.0.2", "17"}; };
        AppUpdateService service(std::move(c));
        await(service.checkForUpdate("ar"));
    };
    runOnce();
    runOnce(); // as after a restart: a new service over the same preferences
    if (saved.isNull()) {
        qunsetenv("TARVELO_POS_API_BASE_URL");
    } else {
        qputenv("TARVELO_POS_API_BASE_URL", saved);
    }
    ASSERT_EQ(server.requests.size(), 2u);
    EXPECT_EQ(server.requests[1]["device_id"], server.requests[0]["device_id"])
        << "the installation identifier is kept between checks";
    EXPECT_TRUE(
        await(memoryPreferences->getString(QString::fromLatin1(AppUpdateService::installationIdKey))));
}
