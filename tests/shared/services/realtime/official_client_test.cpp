// The test realtime server and the test back-office against the realtime protocol's official
// JavaScript client (npm pusher-js, installed into .cache/pusher-js by scripts/fetch-pusher-js.sh),
// so that the peer the terminal's client is tested against behaves as the protocol's own client
// expects. The client runs in node with the loopback guard preloaded.
#include "support/async_test.h"
#include "test_backoffice.h"
#include "test_realtime_server.h"
#include "test_source_dir.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>

namespace {
// The node process running official_client/pusher_js_client.js, and the lines it printed.
class OfficialClient {
public:
    bool start(const QString& node, const QString& modules, const QStringList& arguments) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("NODE_PATH"), modules);
        QString preload = QStringLiteral(TPOS_LOOPBACK_GUARD_LIBRARY);
        if (environment.contains(QStringLiteral("LD_PRELOAD")))
            preload += QLatin1Char(':') + environment.value(QStringLiteral("LD_PRELOAD"));
        environment.insert(QStringLiteral("LD_PRELOAD"), preload);
        _process.setProcessEnvironment(environment);
        QObject::connect(&_process, &QProcess::readyReadStandardOutput, [this] {
            while (_process.canReadLine())
                _lines << QString::fromUtf8(_process.readLine()).trimmed();
        });
        QObject::connect(&_process, &QProcess::readyReadStandardError,
                         [this] { _errors += QString::fromUtf8(_process.readAllStandardError()); });
        const QString script = QStringLiteral(
            TPOS_TEST_SOURCE_DIR "/shared/services/realtime/official_client/pusher_js_client.js");
        _process.start(node, QStringList{script} + arguments);
        return _process.waitForStarted(30000);
    }
    ~OfficialClient() { stop(); }
    // Ends the client the way the script expects (end of its input); kills it if it does not end.
    void stop() {
        if (_process.state() == QProcess::NotRunning) return;
        _process.closeWriteChannel();
        if (!_process.waitForFinished(30000)) _process.kill();
        _process.waitForFinished(30000);
    }

    void tell(const QByteArray& line) { _process.write(line + '\n'); }
    bool running() const { return _process.state() == QProcess::Running; }
    qsizetype count(const QString& line) const { return _lines.count(line); }
    bool sawStart(const QString& start) const {
        return std::any_of(_lines.begin(), _lines.end(),
                           [&](const QString& l) { return l.startsWith(start); });
    }
    QStringList starting(const QString& start) const {
        QStringList found;
        for (const QString& line : _lines) {
            if (line.startsWith(start)) found << line;
        }
        return found;
    }
    QString errors() const { return _errors; }
    std::string said() const {
        return (QStringLiteral("client said: ") + _lines.join(QStringLiteral(" | ")) +
                QStringLiteral("\nclient's errors: ") + _errors)
            .toStdString();
    }

private:
    QProcess _process;
    QStringList _lines;
    QString _errors;
};

QString pusherJsDir() {
    const QString fromEnvironment = qEnvironmentVariable("TPOS_PUSHER_JS_DIR");
    return fromEnvironment.isEmpty() ? QStringLiteral(TPOS_PUSHER_JS_DIR) : fromEnvironment;
}

const QString kOfficialClientChannel = QStringLiteral("private-pos-register.7");
const QString kAuthPath = QStringLiteral("/api/pos/online-orders/realtime/auth");
constexpr int kBoundMs = 120000; // generous: node starts slowly on a loaded machine

// Node with pusher-js, a back-office that signs subscriptions, and a realtime server. Skips only
// where npm is missing (so the client cannot be installed); fails where it could be and is not.
class OfficialRealtimeClient : public ::testing::Test {
protected:
    void SetUp() override {
        _node = QStandardPaths::findExecutable(QStringLiteral("node"));
        _modules = pusherJsDir() + QStringLiteral("/node_modules");
        const bool installed =
            !_node.isEmpty() && QFileInfo::exists(_modules + QStringLiteral("/pusher-js/package.json"));
        if (!installed && QStandardPaths::findExecutable(QStringLiteral("npm")).isEmpty()) {
            GTEST_SKIP() << "npm is not installed, so the official realtime client (pusher-js) cannot be: "
                            "scripts/install-deps.sh installs npm, scripts/fetch-pusher-js.sh the client";
        }
        ASSERT_FALSE(_node.isEmpty()) << "npm is installed but node is not on the PATH";
        ASSERT_TRUE(installed)
            << "pusher-js is not in " << _modules.toStdString()
            << ": run scripts/fetch-pusher-js.sh (scripts/build.sh and scripts/test.sh do)";
        ASSERT_NE(backoffice.listen(0), 0);
    }

    // A realtime server that knows the back-office's key and this secret.
    std::unique_ptr<TestRealtimeServer> startServer(const QString& secret) {
        auto server = std::make_unique<TestRealtimeServer>(backoffice.state().realtimeKey, secret);
        return server->listen() ? std::move(server) : nullptr;
    }
    bool startClient(OfficialClient& client, const TestRealtimeServer& server, const QString& key) {
        return client.start(_node, _modules,
                            {QString::number(server.port()), key, backoffice.baseUrl() + kAuthPath,
                             backoffice.issueToken(), kOfficialClientChannel});
    }

    TestBackoffice backoffice;

private:
    QString _node;
    QString _modules;
};
} // namespace

// Connects, subscribes to the private channel with the back-office's signature (the client posts a
// form-encoded request to the back-office's auth endpoint), pings after the activity timeout the
// server announced (1 s here; the client's own default is two minutes) and keeps the connection on
// each pong, answers the server's ping, receives order events through its channel binding with the
// data as JSON text and as an object, and unsubscribes.
TEST_F(OfficialRealtimeClient, SubscribesReceivesOrdersAndKeepsTheConnectionThroughPings) {
    const auto server = startServer(backoffice.state().realtimeSecret);
    ASSERT_TRUE(server);
    server->setActivityTimeout(1, std::chrono::seconds(5)); // the server's own pings come later
    OfficialClient client;
    ASSERT_TRUE(startClient(client, *server, backoffice.state().realtimeKey));
    ASSERT_TRUE(waitUntil(
        [&] {
            return !client.running() || client.sawStart(QStringLiteral("subscribed ")) ||
                   client.sawStart(QStringLiteral("subscription_error"));
        },
        kBoundMs))
        << client.said();
    ASSERT_EQ(client.starting(QStringLiteral("subscribed ")),
              QStringList{QStringLiteral("subscribed ") + kOfficialClientChannel})
        << client.said();
    EXPECT_EQ(server->subscribedChannels(), QStringList{kOfficialClientChannel});
    const QList<BackofficeRequest> authRequests = backoffice.requestsTo(kAuthPath);
    ASSERT_EQ(authRequests.size(), 1);
    EXPECT_TRUE(authRequests[0].header("Content-Type").startsWith("application/x-www-form-urlencoded"));

    // The client's pings, each answered; then the server's ping, answered by the client.
    ASSERT_TRUE(
        waitUntil([&] { return client.count(QStringLiteral("pong")) >= 2 || !client.running(); }, kBoundMs))
        << client.said();
    EXPECT_GE(server->pingsReceived(), 2);
    server->sendPing();
    ASSERT_TRUE(waitUntil([&] { return server->pongCount() >= 1 || !client.running(); }, kBoundMs))
        << client.said();
    EXPECT_GE(client.count(QStringLiteral("ping")), 1);

    const QJsonObject order{{QStringLiteral("id"), 9},
                            {QStringLiteral("order_number"), QStringLiteral("W-9")}};
    server->sendOrder(order, /*dataAsText=*/true);
    server->sendOrder(order, /*dataAsText=*/false);
    ASSERT_TRUE(waitUntil(
        [&] { return client.starting(QStringLiteral("order ")).size() >= 2 || !client.running(); }, kBoundMs))
        << client.said();
    const QString expected = QStringLiteral(R"(order {"id":9,"order_number":"W-9"})");
    EXPECT_EQ(client.starting(QStringLiteral("order ")), (QStringList{expected, expected})) << client.said();

    // Unsubscribed, the socket no longer gets the channel's events.
    EXPECT_EQ(server->subscribersOf(kOfficialClientChannel), 1);
    client.tell("unsubscribe");
    ASSERT_TRUE(waitUntil(
        [&] { return server->subscribersOf(kOfficialClientChannel) == 0 || !client.running(); }, kBoundMs))
        << client.said();
    EXPECT_EQ(server->openConnections(), 1) << "the unsubscribe leaves the connection open";
    EXPECT_EQ(server->rejectedSubscriptions(), 0);

    // One connection all along: no pong was missed and nothing made the client reconnect.
    EXPECT_EQ(server->connectionCount(), 1);
    QStringList states = client.starting(QStringLiteral("state "));
    states.removeAll(
        QStringLiteral("state connecting")); // the first change may come before the script listens
    EXPECT_EQ(states, QStringList{QStringLiteral("state connected")}) << client.said();
    EXPECT_FALSE(client.sawStart(QStringLiteral("error "))) << client.said();
    client.stop();
    EXPECT_FALSE(client.errors().contains(QStringLiteral("loopback guard: refused"))) << client.said();
}

// The server's refusals reach the official client with the protocol's codes, which it takes as
// final: it reports the error and disconnects without trying again.
TEST_F(OfficialRealtimeClient, TakesTheServersRefusalsAsFinal) {
    struct Case {
        const char* why;
        bool unknownKey;
        int code;
    };
    const Case cases[] = {
        {"an unknown app key", true, 4001},
        {"a signature made with another secret", false, 4009},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const auto server =
            startServer(c.unknownKey ? backoffice.state().realtimeSecret : QStringLiteral("another-secret"));
        ASSERT_TRUE(server);
        OfficialClient client;
        ASSERT_TRUE(startClient(
            client, *server, c.unknownKey ? QStringLiteral("unknown-key") : backoffice.state().realtimeKey));
        ASSERT_TRUE(waitUntil(
            [&] { return !client.running() || client.count(QStringLiteral("state disconnected")) >= 1; },
            kBoundMs))
            << client.said();
        EXPECT_GE(client.count(QStringLiteral("error ") + QString::number(c.code)), 1) << client.said();
        EXPECT_FALSE(client.sawStart(QStringLiteral("subscribed "))) << client.said();
        EXPECT_EQ(server->connectionCount(), 1) << client.said();
        EXPECT_EQ(server->rejectedSubscriptions(), c.unknownKey ? 0 : 1);
        EXPECT_TRUE(server->subscribedChannels().isEmpty());
        client.stop();
        EXPECT_FALSE(client.errors().contains(QStringLiteral("loopback guard: refused"))) << client.said();
    }
}
