#include "test_realtime_server.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QMessageAuthenticationCode>
#include <QWebSocket>
#include <QWebSocketServer>

namespace {
QString compact(const QJsonObject& object) {
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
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

QString TestRealtimeServer::signature(const QString& key, const QString& secret, const QString& socketId,
                                      const QString& channel) {
    const QByteArray mac = QMessageAuthenticationCode::hash((socketId + QLatin1Char(':') + channel).toUtf8(),
                                                            secret.toUtf8(), QCryptographicHash::Sha256);
    return key + QLatin1Char(':') + QString::fromLatin1(mac.toHex());
}

void TestRealtimeServer::onNewConnection() {
    while (QWebSocket* client = _server->nextPendingConnection()) {
        ++_connections;
        client->setParent(this);
        _clients.append(client);
        const QString socketId = QStringLiteral("%1.%2").arg(_nextSocket++).arg(4242);
        client->setProperty("socket_id", socketId);
        connect(client, &QWebSocket::textMessageReceived, this,
                [this, client](const QString& text) { onMessage(client, text); });
        connect(client, &QWebSocket::disconnected, client, &QObject::deleteLater);
        Q_EMIT clientConnected();
        if (_closeOnAccept) {
            client->close(static_cast<QWebSocketProtocol::CloseCode>(_closeOnAccept));
            continue;
        }
        const QJsonObject data{{QStringLiteral("socket_id"), socketId},
                               {QStringLiteral("activity_timeout"), 120}};
        client->sendTextMessage(
            compact(QJsonObject{{QStringLiteral("event"), QStringLiteral("pusher:connection_established")},
                                {QStringLiteral("data"), compact(data)}}));
    }
}

void TestRealtimeServer::onMessage(QWebSocket* client, const QString& text) {
    const QJsonObject message = QJsonDocument::fromJson(text.toUtf8()).object();
    const QString event = message.value(QStringLiteral("event")).toString();
    if (event == QLatin1String("pusher:pong")) {
        ++_pongs;
        Q_EMIT pongReceived();
        return;
    }
    if (event != QLatin1String("pusher:subscribe")) return;
    const QJsonObject data = message.value(QStringLiteral("data")).toObject();
    const QString channel = data.value(QStringLiteral("channel")).toString();
    const QString expected = signature(_key, _secret, client->property("socket_id").toString(), channel);
    if (data.value(QStringLiteral("auth")).toString() != expected) {
        ++_rejected;
        const QJsonObject error{{QStringLiteral("code"), 4009},
                                {QStringLiteral("message"), QStringLiteral("invalid signature")}};
        client->sendTextMessage(compact(QJsonObject{{QStringLiteral("event"), QStringLiteral("pusher:error")},
                                                    {QStringLiteral("data"), error}}));
        return;
    }
    _subscribed.append(channel);
    client->sendTextMessage(compact(
        QJsonObject{{QStringLiteral("event"), QStringLiteral("pusher_internal:subscription_succeeded")},
                    {QStringLiteral("channel"), channel},
                    {QStringLiteral("data"), QStringLiteral("{}")}}));
    Q_EMIT subscribed(channel);
}

void TestRealtimeServer::sendPing() {
    for (const auto& client : _clients) {
        if (client) client->sendTextMessage(QStringLiteral(R"({"event":"pusher:ping","data":{}})"));
    }
}

void TestRealtimeServer::sendOrder(const QJsonObject& order, bool dataAsText, bool leadingDot) {
    const QString event =
        leadingDot ? QStringLiteral(".online-order.created") : QStringLiteral("online-order.created");
    QJsonObject message{{QStringLiteral("event"), event}};
    message.insert(QStringLiteral("data"), dataAsText ? QJsonValue(compact(order)) : QJsonValue(order));
    sendRaw(compact(message));
}

void TestRealtimeServer::sendRaw(const QString& text) {
    for (const auto& client : _clients) {
        if (client) client->sendTextMessage(text);
    }
}

void TestRealtimeServer::closeAll(int closeCode) {
    for (const auto& client : _clients) {
        if (client) client->close(static_cast<QWebSocketProtocol::CloseCode>(closeCode));
    }
    _clients.clear();
}
