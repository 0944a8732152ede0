#include "shared/services/realtime/realtime_order_updates_service.h"
#include "support/async_test.h"
#include "test_realtime_server.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace tpos;
using namespace std::chrono_literals;

namespace {
const QString kKey = QStringLiteral("app-key");
const QString kSecret = QStringLiteral("app-secret");
const QString kChannel = QStringLiteral("private-pos-register.7");

// Signs as the back-office would, or with a wrong secret.
class SigningAuthorizer : public RealtimeChannelAuthorizer {
public:
    explicit SigningAuthorizer(QString secret) : _secret(std::move(secret)) {}
    QCoro::Task<std::optional<QString>> authorize(QString socketId, QString channelName) override {
        ++calls;
        co_return TestRealtimeServer::signature(kKey, _secret, socketId, channelName);
    }
    int calls = 0;

private:
    QString _secret;
};

Json assignment(quint16 port, const char* key = "app-key") {
    Json data = Json::object();
    data["enabled"] = true;
    data["scheme"] = "http";
    data["host"] = "127.0.0.1";
    data["port"] = QString::number(port);
    data["key"] = key;
    data["channel"] = kChannel;
    return data;
}

struct Recorder {
    std::vector<bool> connection;
    std::vector<Json> orders;
    RealtimeOrderUpdatesService::ConnectionCallback onConnection() {
        return [this](bool subscribed) { connection.push_back(subscribed); };
    }
    RealtimeOrderUpdatesService::OrderCallback onOrder() {
        return [this](const Json& order) { orders.push_back(order); };
    }
};
} // namespace

TEST(RealtimeAssignment, SchemePortAndAddress) {
    struct Case { const char* json; const char* url; const char* why; };
    const Case cases[] = {
        {R"({"enabled":true,"scheme":"https","host":"rt.example","key":"k","channel":"c"})",
         "wss://rt.example:443/app/k?protocol=7&client=tarvelo-pos&version=1.0&flash=false", "https without port"},
        {R"({"enabled":true,"scheme":"http","host":"h","port":"6001","key":"k","channel":"c"})",
         "ws://h:6001/app/k?protocol=7&client=tarvelo-pos&version=1.0&flash=false", "port as text"},
        {R"({"enabled":true,"scheme":"HTTPS","host":"h","key":"k","channel":"c"})",
         "wss://h:443/app/k?protocol=7&client=tarvelo-pos&version=1.0&flash=false", "letter case does not downgrade"},
        {R"({"enabled":true,"scheme":"wss","host":"h","port":6002,"key":"k","channel":"c"})",
         "wss://h:6002/app/k?protocol=7&client=tarvelo-pos&version=1.0&flash=false", "wss stays secure"},
        {R"({"enabled":true,"scheme":"WS","host":"h","port":"x","key":"k","channel":"c"})",
         "ws://h:80/app/k?protocol=7&client=tarvelo-pos&version=1.0&flash=false", "plain ws, unreadable port"},
        {R"({"enabled":true,"host":"h","key":"k","channel":"c"})",
         "wss://h:443/app/k?protocol=7&client=tarvelo-pos&version=1.0&flash=false", "no scheme is secure"},
    };
    for (const auto& c : cases) {
        const auto a = RealtimeAssignment::fromJson(Json::parse(c.json));
        EXPECT_TRUE(a.isComplete()) << c.why;
        EXPECT_EQ(a.connectionUrl().toString(), QString::fromUtf8(c.url)) << c.why;
    }
    EXPECT_FALSE(RealtimeAssignment::fromJson(Json::parse(R"({"enabled":"true","host":"h","key":"k","channel":"c"})"))
                     .isComplete())
        << "only the boolean true enables";
    EXPECT_FALSE(RealtimeAssignment::fromJson(Json::parse(R"({"enabled":true,"host":"h","key":" ","channel":"c"})"))
                     .isComplete());
}

TEST(RealtimeOrderUpdatesService, BackOffDoublesUpToThirtyTwoSeconds) {
    const int expected[] = {1, 2, 4, 8, 16, 32, 32, 32};
    for (int attempt = 0; attempt < 8; ++attempt) {
        EXPECT_EQ(RealtimeOrderUpdatesService::reconnectDelaySeconds(attempt), expected[attempt]);
    }
}

TEST(RealtimeOrderUpdatesService, SubscribesAnswersPingsAndDeliversOrders) {
    TestRealtimeServer server(kKey, kSecret);
    const quint16 port = server.listen();
    ASSERT_NE(port, 0);
    auto authorizer = std::make_shared<SigningAuthorizer>(kSecret);
    RealtimeOrderUpdatesService service(authorizer);
    Recorder recorder;
    await(service.connectTo(assignment(port), recorder.onConnection(), recorder.onOrder()));
    ASSERT_TRUE(waitUntil([&] { return !recorder.connection.empty(); }));
    EXPECT_EQ(recorder.connection, std::vector<bool>{true});
    EXPECT_EQ(server.subscribedChannels(), QStringList{kChannel});

    server.sendPing();
    ASSERT_TRUE(waitUntil([&] { return server.pongCount() == 1; }));

    const QJsonObject order{{QStringLiteral("id"), 55}, {QStringLiteral("customer_name"), QStringLiteral("سارة")}};
    server.sendOrder(order, /*dataAsText=*/true);
    server.sendOrder(order, /*dataAsText=*/false);
    server.sendOrder(order, /*dataAsText=*/true, /*leadingDot=*/true);
    server.sendRaw(QStringLiteral("not json"));
    server.sendRaw(QStringLiteral(R"({"event":"other-channel-event","data":{"id":1}})"));
    ASSERT_TRUE(waitUntil([&] { return recorder.orders.size() == 3; }));
    QTest::qWait(50);
    ASSERT_EQ(recorder.orders.size(), 3u) << "junk and unknown events change nothing";
    for (const Json& received : recorder.orders) {
        EXPECT_EQ(received.at("id"), 55);
        EXPECT_EQ(received.at("customer_name"), "سارة");
    }
    await(service.dispose());
}

TEST(RealtimeOrderUpdatesService, IncompleteAssignmentAttemptsNothing) {
    TestRealtimeServer server(kKey, kSecret);
    const quint16 port = server.listen();
    RealtimeOrderUpdatesService service(std::make_shared<SigningAuthorizer>(kSecret));
    Recorder recorder;
    await(service.connectTo(assignment(port, ""), recorder.onConnection(), recorder.onOrder()));
    QTest::qWait(50);
    EXPECT_EQ(server.connectionCount(), 0);
    EXPECT_FALSE(service.reconnectPending());
    EXPECT_TRUE(recorder.connection.empty());
}

TEST(RealtimeOrderUpdatesService, RefusedConnectionsBackOffAndASubscriptionResetsIt) {
    TestRealtimeServer server(kKey, kSecret);
    const quint16 port = server.listen();
    server.stopListening(); // the port now refuses
    RealtimeOrderUpdatesService service(std::make_shared<SigningAuthorizer>(kSecret));
    service.setBackoffUnit(1ms);
    QSignalSpy scheduled(&service, &RealtimeOrderUpdatesService::reconnectScheduled);
    Recorder recorder;
    await(service.connectTo(assignment(port), recorder.onConnection(), recorder.onOrder()));
    ASSERT_TRUE(waitUntil([&] { return scheduled.count() >= 7; }));
    QList<int> delays;
    for (int i = 0; i < 7; ++i) delays << scheduled.at(i).at(0).toInt();
    EXPECT_EQ(delays, (QList<int>{1, 2, 4, 8, 16, 32, 32}));

    ASSERT_EQ(server.listen(port), port);
    ASSERT_TRUE(waitUntil([&] { return !server.subscribedChannels().isEmpty(); }));
    ASSERT_TRUE(waitUntil([&] { return !recorder.connection.empty() && recorder.connection.back(); }));
    scheduled.clear();
    server.closeAll();
    ASSERT_TRUE(waitUntil([&] { return scheduled.count() >= 1; }));
    EXPECT_EQ(scheduled.at(0).at(0).toInt(), 1) << "after a subscription the next failure waits one unit again";
    await(service.dispose());
}

TEST(RealtimeOrderUpdatesService, AcceptThenCloseKeepsBackingOffAndProtocolErrorsStopIt) {
    TestRealtimeServer server(kKey, kSecret);
    const quint16 port = server.listen();
    server.setCloseOnAccept(1000);
    RealtimeOrderUpdatesService service(std::make_shared<SigningAuthorizer>(kSecret));
    service.setBackoffUnit(1ms);
    QSignalSpy scheduled(&service, &RealtimeOrderUpdatesService::reconnectScheduled);
    Recorder recorder;
    await(service.connectTo(assignment(port), recorder.onConnection(), recorder.onOrder()));
    ASSERT_TRUE(waitUntil([&] { return scheduled.count() >= 4; }));
    EXPECT_EQ(scheduled.at(3).at(0).toInt(), 8) << "a connection that never subscribes does not reset the back-off";

    server.setCloseOnAccept(4001);
    const int before = server.connectionCount();
    ASSERT_TRUE(waitUntil([&] { return server.connectionCount() > before; }));
    QTest::qWait(150);
    const int after = server.connectionCount();
    QTest::qWait(150);
    EXPECT_EQ(server.connectionCount(), after) << "no redial after a 4000-4099 close";
    EXPECT_FALSE(service.reconnectPending());
    await(service.dispose());
}

TEST(RealtimeOrderUpdatesService, ABadSignatureIsNotSubscribedAndDisposeEndsEverything) {
    TestRealtimeServer server(kKey, kSecret);
    const quint16 port = server.listen();
    auto authorizer = std::make_shared<SigningAuthorizer>(QStringLiteral("wrong-secret"));
    RealtimeOrderUpdatesService service(authorizer);
    Recorder recorder;
    await(service.connectTo(assignment(port), recorder.onConnection(), recorder.onOrder()));
    ASSERT_TRUE(waitUntil([&] { return server.rejectedSubscriptions() == 1; }));
    EXPECT_TRUE(server.subscribedChannels().isEmpty());
    EXPECT_TRUE(recorder.connection.empty());
    await(service.dispose());
    server.closeAll();
    QTest::qWait(50);
    EXPECT_FALSE(service.reconnectPending()) << "a disposed service never reconnects";
}
