#include "shared/services/realtime/realtime_order_updates_service.h"
#include "support/async_test.h"
#include "test_realtime_server.h"

#include <QSignalSpy>
#include <algorithm>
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
    struct Case {
        const char* json;
        const char* url;
        const char* why;
    };
    const Case cases[] = {
        {R"({"enabled":true,"scheme":"https","host":"rt.example","key":"k","channel":"c"})",
         "wss://rt.example:443/app/k?protocol=7&client=tarvelo-pos&version=1.0&flash=false",
         "https without port"},
        {R"({"enabled":true,"scheme":"http","host":"h","port":"6001","key":"k","channel":"c"})",
         "ws://h:6001/app/k?protocol=7&client=tarvelo-pos&version=1.0&flash=false", "port as text"},
        {R"({"enabled":true,"scheme":"HTTPS","host":"h","key":"k","channel":"c"})",
         "wss://h:443/app/k?protocol=7&client=tarvelo-pos&version=1.0&flash=false",
         "letter case does not downgrade"},
        {R"({"enabled":true,"scheme":"wss","host":"h","port":6002,"key":"k","channel":"c"})",
         "wss://h:6002/app/k?protocol=7&client=tarvelo-pos&version=1.0&flash=false", "wss stays secure"},
        {R"({"enabled":true,"scheme":"WS","host":"h","port":"x","key":"k","channel":"c"})",
         "ws://h:80/app/k?protocol=7&client=tarvelo-pos&version=1.0&flash=false",
         "plain ws, unreadable port"},
        {R"({"enabled":true,"host":"h","key":"k","channel":"c"})",
         "wss://h:443/app/k?protocol=7&client=tarvelo-pos&version=1.0&flash=false", "no scheme is secure"},
    };
    for (const auto& c : cases) {
        const auto a = RealtimeAssignment::fromJson(Json::parse(c.json));
        EXPECT_TRUE(a.isComplete()) << c.why;
        EXPECT_EQ(a.connectionUrl().toString(), QString::fromUtf8(c.url)) << c.why;
    }
    EXPECT_FALSE(
        RealtimeAssignment::fromJson(Json::parse(R"({"enabled":"true","host":"h","key":"k","channel":"c"})"))
            .isComplete())
        << "only the boolean true enables";
    EXPECT_FALSE(
        RealtimeAssignment::fromJson(Json::parse(R"({"enabled":true,"host":"h","key":" ","channel":"c"})"))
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

    const QJsonObject order{{QStringLiteral("id"), 55},
                            {QStringLiteral("customer_name"), QStringLiteral("سارة")}};
    server.sendOrder(order, /*dataAsText=*/true);
    server.sendOrder(order, /*dataAsText=*/false);
    server.sendOrder(order, /*dataAsText=*/true, /*leadingDot=*/true);
    server.sendRaw(QStringLiteral("not json"));
    server.sendRaw(QStringLiteral(R"({"event":"other-channel-event","data":{"id":1}})"));
    server.sendRaw(
        QStringLiteral(R"({"event":"online-order.created","channel":"private-other","data":{"id":1}})"));
    // Messages arrive in order: once the order sent after the junk is here, the junk has been read.
    server.sendOrder(QJsonObject{{QStringLiteral("id"), 56}}, /*dataAsText=*/false);
    ASSERT_TRUE(
        waitUntil([&] { return !recorder.orders.empty() && recorder.orders.back().value("id", 0) == 56; }));
    ASSERT_EQ(recorder.orders.size(), 4u) << "junk, unknown events and other channels' events change nothing";
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(recorder.orders[i].at("id"), 55);
        EXPECT_EQ(recorder.orders[i].at("customer_name"), "سارة");
    }
    await(service.dispose());
}

// The channel may be plain ws://: anyone on the way can send a message nested a hundred thousand
// levels deep. It is refused and logged; the connection and later orders carry on.
TEST(RealtimeOrderUpdatesService, RefusesMessagesNestedTooDeeply) {
    TestRealtimeServer server(kKey, kSecret);
    const quint16 port = server.listen();
    RealtimeOrderUpdatesService service(std::make_shared<SigningAuthorizer>(kSecret));
    Recorder recorder;
    await(service.connectTo(assignment(port), recorder.onConnection(), recorder.onOrder()));
    ASSERT_TRUE(waitUntil([&] { return !recorder.connection.empty(); }));

    const QString deep = QString(100000, QLatin1Char('[')) + QString(100000, QLatin1Char(']'));
    server.sendRaw(
        QStringLiteral(R"({"event":"online-order.created","channel":"%1","data":{"id":7,"lines":%2}})")
            .arg(kChannel, deep));
    server.sendRaw(
        QStringLiteral(R"({"event":"online-order.created","channel":"%1","data":"{\"id\":8,\"lines\":%2}"})")
            .arg(kChannel, deep));
    server.sendOrder(QJsonObject{{QStringLiteral("id"), 9}}, /*dataAsText=*/true);
    ASSERT_TRUE(waitUntil([&] { return !recorder.orders.empty(); }));
    ASSERT_EQ(recorder.orders.size(), 1u);
    EXPECT_EQ(recorder.orders.front().at("id"), 9);
    EXPECT_EQ(recorder.connection, std::vector<bool>{true}) << "the connection stays up";
    await(service.dispose());
}

TEST(RealtimeOrderUpdatesService, IncompleteAssignmentAttemptsNothing) {
    TestRealtimeServer server(kKey, kSecret);
    const quint16 port = server.listen();
    RealtimeOrderUpdatesService service(std::make_shared<SigningAuthorizer>(kSecret));
    Recorder recorder;
    await(service.connectTo(assignment(port, ""), recorder.onConnection(), recorder.onOrder()));
    EXPECT_FALSE(service.hasConnection()) << "no connection is opened";
    EXPECT_FALSE(service.reconnectPending()) << "and none is scheduled, so none will be";
    EXPECT_EQ(server.connectionCount(), 0);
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
    for (int i = 0; i < 7; ++i)
        delays << scheduled.at(i).at(0).toInt();
    EXPECT_EQ(delays, (QList<int>{1, 2, 4, 8, 16, 32, 32}));

    ASSERT_EQ(server.listen(port), port);
    ASSERT_TRUE(waitUntil([&] { return !server.subscribedChannels().isEmpty(); }));
    ASSERT_TRUE(waitUntil([&] { return !recorder.connection.empty() && recorder.connection.back(); }));
    scheduled.clear();
    server.closeAll();
    ASSERT_TRUE(waitUntil([&] { return scheduled.count() >= 1; }));
    EXPECT_EQ(scheduled.at(0).at(0).toInt(), 1)
        << "after a subscription the next failure waits one unit again";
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
    EXPECT_EQ(scheduled.at(3).at(0).toInt(), 8)
        << "a connection that never subscribes does not reset the back-off";

    server.setCloseOnAccept(4001);
    const int before = server.connectionCount();
    ASSERT_TRUE(waitUntil([&] { return server.connectionCount() > before; }));
    // Once the 4001 close is handled the service holds no connection and schedules none: it dials
    // nothing more.
    ASSERT_TRUE(waitUntil([&] { return !service.hasConnection() && !service.reconnectPending(); }));
    EXPECT_FALSE(recorder.connection.empty() || recorder.connection.back()) << "reported as down";
    await(service.dispose());
}

TEST(RealtimeOrderUpdatesService, ABadSignatureOrAnUnknownKeyIsClosedForGood) {
    TestRealtimeServer server(kKey, kSecret);
    const quint16 port = server.listen();
    struct Case {
        const char* key;
        const char* secret;
        const char* why;
    };
    const Case cases[] = {{"app-key", "wrong-secret", "the server closes a bad signature with 4009"},
                          {"other-key", "app-secret", "the server closes an unknown app key with 4001"}};
    for (const auto& c : cases) {
        RealtimeOrderUpdatesService service(std::make_shared<SigningAuthorizer>(QString::fromUtf8(c.secret)));
        service.setBackoffUnit(1ms);
        Recorder recorder;
        const int before = server.connectionCount();
        await(service.connectTo(assignment(port, c.key), recorder.onConnection(), recorder.onOrder()));
        ASSERT_TRUE(waitUntil([&] { return !recorder.connection.empty(); })) << c.why;
        // The decision is taken before the connection callback returns.
        EXPECT_EQ(recorder.connection, std::vector<bool>{false}) << c.why;
        EXPECT_FALSE(service.reconnectPending()) << c.why;
        EXPECT_EQ(server.connectionCount(), before + 1) << c.why;
        await(service.dispose());
    }
    EXPECT_EQ(server.rejectedSubscriptions(), 1);
    EXPECT_TRUE(server.subscribedChannels().isEmpty());
}

TEST(RealtimeOrderUpdatesService, DisposeEndsEverything) {
    TestRealtimeServer server(kKey, kSecret);
    const quint16 port = server.listen();
    RealtimeOrderUpdatesService service(std::make_shared<SigningAuthorizer>(kSecret));
    Recorder recorder;
    await(service.connectTo(assignment(port), recorder.onConnection(), recorder.onOrder()));
    ASSERT_TRUE(waitUntil([&] { return !recorder.connection.empty(); }));
    await(service.dispose());
    server.closeAll();
    ASSERT_TRUE(waitUntil([&] { return server.openConnections() == 0; }));
    EXPECT_FALSE(service.reconnectPending()) << "a disposed service never reconnects";
}

TEST(RealtimeOrderUpdatesService, CloseCodeTable) {
    using A = RealtimeCloseAction;
    const std::pair<int, A> cases[] = {
        {1000, A::BackOff},      {1001, A::BackOff}, {1002, A::BackOff}, {1006, A::BackOff},
        {3999, A::BackOff},      {4000, A::Stop},    {4001, A::Stop},    {4009, A::Stop},
        {4099, A::Stop},         {4100, A::BackOff}, {4199, A::BackOff}, {4200, A::ReconnectNow},
        {4299, A::ReconnectNow}, {4300, A::Stop},    {4999, A::Stop},
    };
    for (const auto& [code, action] : cases)
        EXPECT_EQ(realtimeCloseAction(code), action) << code;
}

// Each close of a subscribed connection: how long the client waits before dialling again (in
// back-off units; 0 is at once). 1006 is a connection dropped without a close frame.
TEST(RealtimeOrderUpdatesService, TheCloseCodeAloneDecidesReconnection) {
    TestRealtimeServer server(kKey, kSecret);
    const quint16 port = server.listen();
    RealtimeOrderUpdatesService service(std::make_shared<SigningAuthorizer>(kSecret));
    service.setBackoffUnit(1ms);
    QSignalSpy scheduled(&service, &RealtimeOrderUpdatesService::reconnectScheduled);
    Recorder recorder;
    await(service.connectTo(assignment(port), recorder.onConnection(), recorder.onOrder()));
    const std::pair<int, int> cases[] = {
        {4200, 0}, {4100, 1}, {TestRealtimeServer::kAbnormalClose, 1}, {1000, 1}};
    int subscriptions = 1;
    for (const auto& [code, delay] : cases) {
        ASSERT_TRUE(waitUntil([&] {
            return std::count(recorder.connection.begin(), recorder.connection.end(), true) == subscriptions;
        })) << code;
        // An error after the subscription changes nothing, even one in the range that stops.
        server.sendRaw(QStringLiteral(R"({"event":"pusher:error","data":{"code":4001,"message":"x"}})"));
        scheduled.clear();
        server.closeAll(code);
        ASSERT_TRUE(waitUntil([&] { return scheduled.count() >= 1; })) << code;
        EXPECT_EQ(scheduled.at(0).at(0).toInt(), delay) << code;
        ++subscriptions;
    }
    ASSERT_TRUE(waitUntil([&] { return server.subscribedChannels().size() == subscriptions; }));
    recorder.connection.clear();
    server.closeAll(4301);
    ASSERT_TRUE(waitUntil([&] { return !recorder.connection.empty(); }));
    EXPECT_FALSE(service.reconnectPending()) << "codes from 4300 on are refusals";
    await(service.dispose());
}

TEST(RealtimeOrderUpdatesService, PingsAQuietConnectionAndRedialsWhenNoPongComes) {
    TestRealtimeServer server(kKey, kSecret);
    server.setActivityTimeout(2); // the server's own pings stay far away
    const quint16 port = server.listen();
    RealtimeOrderUpdatesService service(std::make_shared<SigningAuthorizer>(kSecret));
    service.setBackoffUnit(1ms);
    service.setLivenessUnit(50ms); // activity timeout 100 ms, pong timeout 1.5 s
    QSignalSpy scheduled(&service, &RealtimeOrderUpdatesService::reconnectScheduled);
    Recorder recorder;
    await(service.connectTo(assignment(port), recorder.onConnection(), recorder.onOrder()));
    ASSERT_TRUE(waitUntil([&] { return server.pingsReceived() >= 3; }));
    EXPECT_EQ(server.connectionCount(), 1) << "answered pings keep the connection";
    EXPECT_EQ(scheduled.count(), 0);
    EXPECT_EQ(recorder.connection, std::vector<bool>{true});

    server.setSilent(true); // the connection dies on the way: no pong, no close
    ASSERT_TRUE(waitUntil([&] { return scheduled.count() >= 1; }));
    EXPECT_EQ(scheduled.at(0).at(0).toInt(), 1) << "a dead connection is redialled with back-off";
    EXPECT_EQ(recorder.connection, (std::vector<bool>{true, false}));
    server.setSilent(false);
    ASSERT_TRUE(waitUntil([&] { return server.subscribedChannels().size() == 2; }));
    EXPECT_EQ(server.connectionCount(), 2);
    await(service.dispose());
}

TEST(TestRealtimeServer, PingsAtItsActivityTimeoutAndSendsEventsOnlyToTheirChannel) {
    TestRealtimeServer server(kKey, kSecret);
    server.setActivityTimeout(1, 30ms);
    const quint16 port = server.listen();
    RealtimeOrderUpdatesService first(std::make_shared<SigningAuthorizer>(kSecret));
    RealtimeOrderUpdatesService second(std::make_shared<SigningAuthorizer>(kSecret));
    Recorder firstRecorder;
    Recorder secondRecorder;
    Json other = assignment(port);
    other["channel"] = "private-pos-register.8";
    await(first.connectTo(assignment(port), firstRecorder.onConnection(), firstRecorder.onOrder()));
    await(second.connectTo(other, secondRecorder.onConnection(), secondRecorder.onOrder()));
    ASSERT_TRUE(waitUntil([&] { return server.subscribedChannels().size() == 2; }));
    ASSERT_TRUE(waitUntil([&] { return server.pongCount() >= 4; })) << "the server pings a quiet client";
    EXPECT_EQ(server.connectionCount(), 2);

    server.sendOrder(QJsonObject{{QStringLiteral("id"), 1}}, true, false, kChannel);
    server.sendOrder(QJsonObject{{QStringLiteral("id"), 2}}, false);
    ASSERT_TRUE(
        waitUntil([&] { return firstRecorder.orders.size() == 2 && secondRecorder.orders.size() == 1; }));
    EXPECT_EQ(secondRecorder.orders.front().at("id"), 2);
    await(first.dispose());
    await(second.dispose());
}
