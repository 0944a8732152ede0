#include "core/errors/app_logger.h"
#include "features/push/data/push_notification_service.h"
#include "support/async_test.h"
#include "support/backoffice_fixture.h"

using namespace tpos;

namespace {

// A push-messaging client whose token and permission the test sets; token changes are delivered
// by `changeToken`.
class FakePushMessagingClient final : public PushMessagingClient {
public:
    QCoro::Task<> ensureInitialized() override { co_return; }
    QCoro::Task<bool> requestPermissionDenied() override { co_return denied; }
    QCoro::Task<std::optional<QString>> currentToken() override { co_return token; }
    void listenForTokenChanges(TokenListener listener) override { listeners.push_back(std::move(listener)); }
    void changeToken(const QString& next) {
        for (const auto& listener : listeners)
            listener(next);
    }

    bool denied = false;
    std::optional<QString> token;
    std::vector<TokenListener> listeners;
};

} // namespace

class PushNotificationServiceTest : public BackofficeFixture {
protected:
    void SetUp() override {
        BackofficeFixture::SetUp();
        api = std::shared_ptr<ApiClient>(std::move(client));
        api->setAuthToken(backoffice->issueToken());
        storage = std::make_shared<AppStorage>(std::make_shared<MemorySecureStore>(),
                                               std::make_shared<MemoryPreferencesStore>());
        messaging = std::make_shared<FakePushMessagingClient>();
        clock = std::make_shared<ManualClock>(UtcTime::fromMicros(1765700000123456));
        AppLogger::setSink([this](const QString& line) { logLines << line; });
    }
    void TearDown() override { AppLogger::setSink(nullptr); }

    PushNotificationService service() { return PushNotificationService(api, storage, messaging, clock); }
    QList<Json> registrations() const {
        QList<Json> bodies;
        for (const auto& request : backoffice->requestsTo(QStringLiteral("/api/auth/refresh-device-token")))
            bodies << Json::parse(request.body.toStdString());
        return bodies;
    }

    std::shared_ptr<ApiClient> api;
    std::shared_ptr<AppStorage> storage;
    std::shared_ptr<FakePushMessagingClient> messaging;
    std::shared_ptr<ManualClock> clock;
    QStringList logLines;
};

TEST_F(PushNotificationServiceTest, RegistersWithOneStableDeviceIdentifier) {
    messaging->token = QStringLiteral("token-1");
    await(service().initialize());
    const auto deviceId = await(storage->getString(QStringLiteral("pos_push_device_id")));
    ASSERT_TRUE(deviceId);
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^pos-1765700000123456-[0-9]{1,10}$")).match(*deviceId).hasMatch())
        << deviceId->toStdString();

    // A later sign-in (a new service) and a token change send the same identifier.
    clock->advanceSeconds(60);
    await(service().initialize());
    messaging->changeToken(QStringLiteral("token-2"));
    ASSERT_TRUE(waitUntil([&] { return registrations().size() == 3; }));

    Json expected = Json::object();
    expected["device_id"] = *deviceId;
    expected["push_token"] = "token-1";
    expected["app_type"] = "pos";
    expected["device_type"] = "windows";
    expected["platform"] = "windows";
    expected["language"] = "ar";
    const QList<Json> sent = registrations();
    EXPECT_EQ(sent[0].dump(), expected.dump()) << "keys in this order";
    EXPECT_EQ(sent[1]["device_id"], sent[0]["device_id"]);
    EXPECT_EQ(sent[2]["push_token"], "token-2");
    EXPECT_EQ(sent[2]["device_id"], sent[0]["device_id"]);
}

TEST_F(PushNotificationServiceTest, EmptyTokensAndDeniedPermissionRegisterNothing) {
    messaging->token = QString();
    await(service().initialize());
    EXPECT_TRUE(registrations().isEmpty()) << "an empty token at start";
    EXPECT_FALSE(await(storage->getString(QStringLiteral("pos_push_device_id"))));
    // Changes are handled in order: once the real token that follows is registered, the empty one
    // before it would have been too.
    messaging->changeToken(QString());
    messaging->changeToken(QStringLiteral("token-after"));
    ASSERT_TRUE(waitUntil([&] { return !registrations().isEmpty(); }));
    ASSERT_EQ(registrations().size(), 1) << "an empty token on change";
    EXPECT_EQ(registrations()[0]["push_token"], "token-after");

    messaging->listeners.clear();
    backoffice->clearRequests();
    messaging->denied = true;
    messaging->token = QStringLiteral("token-1");
    await(service().initialize());
    EXPECT_TRUE(messaging->listeners.empty()) << "denied: stops before listening";
    EXPECT_TRUE(registrations().isEmpty());
}

TEST_F(PushNotificationServiceTest, AServerRefusalIsLoggedAndNotRaised) {
    backoffice->script(
        "POST", QStringLiteral("/api/auth/refresh-device-token"),
        TestBackoffice::fail(422, QStringLiteral("invalid"), QStringLiteral("Device rejected")));
    messaging->token = QStringLiteral("token-1");
    EXPECT_NO_THROW(await(service().initialize()));
    EXPECT_EQ(logLines.filter(QStringLiteral("Failed to register POS push token: Device rejected")).size(), 1)
        << logLines.join('\n').toStdString();
    EXPECT_EQ(messaging->listeners.size(), 1u) << "a refused registration still listens for changes";
}

TEST_F(PushNotificationServiceTest, WithoutAPushServiceNothingIsRegisteredAndNothingFails) {
    PushNotificationService unavailable(api, storage, std::make_shared<UnavailablePushMessagingClient>(),
                                        clock);
    EXPECT_NO_THROW(await(unavailable.initialize()));
    EXPECT_TRUE(backoffice->requests().isEmpty());
}
