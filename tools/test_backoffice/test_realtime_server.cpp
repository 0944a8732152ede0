#include "test_realtime_server.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QMessageAuthenticationCode>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>

namespace {
constexpr const char* kSocketId = "socket_id";
constexpr const char* kChannels = "channels";

QString compact(const QJsonObject& object) {
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

QTimer* idleTimer(QWebSocket* client) {
    return client->findChild<QTimer*>(QStringLiteral("idle"));
}
} // namespace

TestRealtimeServer::TestRealtimeServer(QString appKey, QString appSecret, QObject* parent)
    : QObject(parent), _key(std::move(appKey)), _secret(std::move(appSecret)) {}

TestRealtimeServer::~TestRealtimeServer() {
    closeAll();
}

quint16 TestRealtimeServer::listen(quint16 port) {
    if (!_server) {
        _server =
            new QWebSocketServer(QStringLiteral("test-realtime"), QWebSocketServer::NonSecureMode, this);
        connect(_server, &QWebSocketServer::newConnection, this, &TestRealtimeServer::onNewConnection);
    }
    if (!_server->listen(QHostAddress::LocalHost, port ? port : _port)) return 0;
    _port = _server->serverPort();
    return _port;
}

void TestRealtimeServer::stopListening() {
    if (_server) _server->close();
}

void TestRealtimeServer::setActivityTimeout(int seconds, std::chrono::milliseconds unit) {
    _activityTimeoutSeconds = seconds;
    _activityUnit = unit;
}

int TestRealtimeServer::openConnections() const {
    int open = 0;
    for (const auto& client : _clients) {
        if (client && client->state() == QAbstractSocket::ConnectedState) ++open;
    }
    return open;
}

int TestRealtimeServer::subscribersOf(const QString& channel) const {
    int subscribers = 0;
    for (const auto& client : _clients) {
        if (client && client->state() == QAbstractSocket::ConnectedState &&
            client->property(kChannels).toStringList().contains(channel)) {
            ++subscribers;
        }
    }
    return subscribers;
}

QString TestRealtimeServer::signature(const QString& key, const QString& secret, const QString& socketId,
                                      const QString& channel) {
    const QByteArray mac = QMessageAuthenticationCode::hash((socketId + QLatin1Char(':') + channel).toUtf8(),
                                                            secret.toUtf8(), QCryptographicHash::Sha256);
    return key + QLatin1Char(':') + QString::fromLatin1(mac.toHex());
}

void TestRealtimeServer::sendEvent(QWebSocket* client, const QString& event, const QJsonValue& data,
                                   const QString& channel) {
    if (!client || _silent) return;
    QJsonObject message{{QStringLiteral("event"), event}, {QStringLiteral("data"), data}};
    if (!channel.isEmpty()) message.insert(QStringLiteral("channel"), channel);
    client->sendTextMessage(compact(message));
}

void TestRealtimeServer::closeClient(QWebSocket* client, int closeCode) {
    if (!client) return;
    if (closeCode == kAbnormalClose) {
        client->abort();
    } else {
        client->close(static_cast<QWebSocketProtocol::CloseCode>(closeCode));
    }
}

void TestRealtimeServer::pingClient(QWebSocket* client) {
    if (!client || _silent) return;
    ++_pingsSent;
    sendEvent(client, QStringLiteral("pusher:ping"), QJsonObject());
}

void TestRealtimeServer::onNewConnection() {
    while (QWebSocket* client = _server->nextPendingConnection()) {
        ++_connections;
        client->setParent(this);
        _clients.append(client);
        const QString socketId = QStringLiteral("%1.%2").arg(_nextSocket++).arg(4242);
        client->setProperty(kSocketId, socketId);
        connect(client, &QWebSocket::textMessageReceived, this,
                [this, client](const QString& text) { onMessage(client, text); });
        connect(client, &QWebSocket::disconnected, client, &QObject::deleteLater);
        Q_EMIT clientConnected();
        if (_closeOnAccept) {
            closeClient(client, _closeOnAccept);
            continue;
        }
        const QString path = client->requestUrl().path();
        if (path != QLatin1String("/app/") + _key) {
            sendEvent(client, QStringLiteral("pusher:error"),
                      QJsonObject{{QStringLiteral("code"), 4001},
                                  {QStringLiteral("message"), QStringLiteral("Application does not exist")}});
            closeClient(client, 4001);
            continue;
        }
        // Pings the client after the activity timeout without a message from it.
        auto* idle = new QTimer(client);
        idle->setObjectName(QStringLiteral("idle"));
        idle->setInterval(_activityUnit * _activityTimeoutSeconds);
        connect(idle, &QTimer::timeout, this, [this, client] { pingClient(client); });
        idle->start();
        const QJsonObject data{{QStringLiteral("socket_id"), socketId},
                               {QStringLiteral("activity_timeout"), _activityTimeoutSeconds}};
        sendEvent(client, QStringLiteral("pusher:connection_established"), compact(data));
    }
}

void TestRealtimeServer::onMessage(QWebSocket* client, const QString& text) {
    if (_silent) return;
    if (QTimer* idle = idleTimer(client)) idle->start();
    const QJsonObject message = QJsonDocument::fromJson(text.toUtf8()).object();
    const QString event = message.value(QStringLiteral("event")).toString();
    if (event == QLatin1String("pusher:pong")) {
        ++_pongs;
        Q_EMIT pongReceived();
        return;
    }
    if (event == QLatin1String("pusher:ping")) {
        ++_pingsReceived;
        sendEvent(client, QStringLiteral("pusher:pong"), QJsonObject());
        return;
    }
    if (event != QLatin1String("pusher:subscribe") && event != QLatin1String("pusher:unsubscribe")) return;
    // Clients send the data as an object; some as JSON text.
    const QJsonValue rawData = message.value(QStringLiteral("data"));
    const QJsonObject data = rawData.isString()
                                 ? QJsonDocument::fromJson(rawData.toString().toUtf8()).object()
                                 : rawData.toObject();
    const QString channel = data.value(QStringLiteral("channel")).toString();
    if (event == QLatin1String("pusher:unsubscribe")) {
        QStringList channels = client->property(kChannels).toStringList();
        channels.removeAll(channel);
        client->setProperty(kChannels, channels);
        return;
    }
    const QString expected = signature(_key, _secret, client->property(kSocketId).toString(), channel);
    if (data.value(QStringLiteral("auth")).toString() != expected) {
        ++_rejected;
        sendEvent(client, QStringLiteral("pusher:error"),
                  QJsonObject{{QStringLiteral("code"), 4009},
                              {QStringLiteral("message"), QStringLiteral("Invalid signature")}});
        closeClient(client, 4009);
        return;
    }
    _subscribed.append(channel);
    client->setProperty(kChannels, client->property(kChannels).toStringList() << channel);
    sendEvent(client, QStringLiteral("pusher_internal:subscription_succeeded"), QStringLiteral("{}"),
              channel);
    Q_EMIT subscribed(channel);
}

void TestRealtimeServer::sendPing() {
    for (const auto& client : _clients)
        pingClient(client);
}

void TestRealtimeServer::sendOrder(const QJsonObject& order, bool dataAsText, bool leadingDot,
                                   const QString& channel) {
    const QString event =
        leadingDot ? QStringLiteral(".online-order.created") : QStringLiteral("online-order.created");
    const QJsonValue data = dataAsText ? QJsonValue(compact(order)) : QJsonValue(order);
    for (const auto& client : _clients) {
        if (!client) continue;
        for (const QString& subscribedTo : client->property(kChannels).toStringList()) {
            if (channel.isEmpty() || subscribedTo == channel) sendEvent(client, event, data, subscribedTo);
        }
    }
}

void TestRealtimeServer::sendRaw(const QString& text) {
    for (const auto& client : _clients) {
        if (client) client->sendTextMessage(text);
    }
}

void TestRealtimeServer::closeAll(int closeCode) {
    for (const auto& client : _clients)
        closeClient(client, closeCode);
    _clients.clear();
}
