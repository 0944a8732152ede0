#include "shared/services/realtime/realtime_order_updates_service.h"

#include "core/errors/app_logger.h"
#include "core/utils/detached_task.h"
#include "core/utils/json_read.h"

#include <QWebSocket>
#include <qcorowebsocket.h>

#include <algorithm>

namespace tpos {

namespace {
constexpr std::chrono::seconds kOpenTimeout{15};
constexpr const char* kEstablished = "tpos_established";

// Close codes 4000-4099 tell the client not to reconnect with the same settings.
bool forbidsReconnect(int code) { return code >= 4000 && code <= 4099; }

Json eventMessage(const char* event, Json data) {
    Json message = Json::object();
    message["event"] = event;
    message["data"] = std::move(data);
    return message;
}
} // namespace

RealtimeOrderUpdatesService::RealtimeOrderUpdatesService(std::shared_ptr<RealtimeChannelAuthorizer> authorizer,
                                                         QObject* parent)
    : QObject(parent), _authorizer(std::move(authorizer)) {
    _reconnectTimer.setSingleShot(true);
    QObject::connect(&_reconnectTimer, &QTimer::timeout, this, [this] {
        runDetached(QStringLiteral("realtime.reconnect"), [this]() { return open(); });
    });
}

RealtimeOrderUpdatesService::~RealtimeOrderUpdatesService() {
    _disposed = true;
    closeSocket();
}

int RealtimeOrderUpdatesService::reconnectDelaySeconds(int attempts) {
    return 1 << std::clamp(attempts, 0, 5);
}

QCoro::Task<> RealtimeOrderUpdatesService::connectTo(Json assignmentData, ConnectionCallback onConnection,
                                                     OrderCallback onOrder) {
    co_await disconnect();
    _disposed = false;
    _stopReconnecting = false;
    _attempts = 0;
    _onConnection = std::move(onConnection);
    _onOrder = std::move(onOrder);
    _assignment = RealtimeAssignment::fromJson(assignmentData);
    if (!_assignment.isComplete()) co_return;
    co_await open();
}

QCoro::Task<> RealtimeOrderUpdatesService::disconnect() {
    _reconnectTimer.stop();
    closeSocket();
    co_return;
}

QCoro::Task<> RealtimeOrderUpdatesService::dispose() {
    _disposed = true;
    co_await disconnect();
}

QCoro::Task<> RealtimeOrderUpdatesService::open() {
    if (_disposed || _socket) co_return;
    QPointer<RealtimeOrderUpdatesService> self(this);
    auto* socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    _socket = socket;
    QPointer<QWebSocket> guard(socket);
    // The server speaks first; its greeting can arrive in the same turn as the handshake.
    QObject::connect(socket, &QWebSocket::textMessageReceived, this, [this, socket](const QString& text) {
        if (socket == _socket) handleMessage(text);
    });
    QObject::connect(socket, &QWebSocket::disconnected, this, [this, socket] {
        if (socket->property(kEstablished).toBool()) handleClosed(socket);
    });
    const bool opened = co_await qCoro(socket).open(_assignment.connectionUrl(), kOpenTimeout);
    if (!self || !guard) co_return;
    if (_socket != socket || _disposed) {
        // Disconnected or disposed while connecting: this socket is no longer wanted.
        socket->close();
        socket->deleteLater();
        co_return;
    }
    if (!opened) {
        _socket = nullptr;
        socket->deleteLater();
        AppLogger::event(QStringLiteral("realtime.connect_failed"), {{"attempt", QString::number(_attempts)}});
        if (_onConnection) _onConnection(false);
        scheduleReconnect();
        co_return;
    }
    socket->setProperty(kEstablished, true);
    // The server may already have closed it in the same turn as the handshake.
    if (socket->state() != QAbstractSocket::ConnectedState) handleClosed(socket);
}

void RealtimeOrderUpdatesService::handleClosed(QWebSocket* socket) {
    if (socket != _socket) return;
    const int code = static_cast<int>(socket->closeCode());
    _socket = nullptr;
    socket->deleteLater();
    if (_onConnection) _onConnection(false);
    if (forbidsReconnect(code)) {
        _stopReconnecting = true;
        AppLogger::event(QStringLiteral("realtime.closed_for_good"), {{"code", QString::number(code)}});
        return;
    }
    scheduleReconnect();
}

void RealtimeOrderUpdatesService::scheduleReconnect() {
    if (_disposed || _stopReconnecting || _reconnectTimer.isActive()) return;
    const int seconds = reconnectDelaySeconds(_attempts);
    ++_attempts;
    Q_EMIT reconnectScheduled(seconds);
    _reconnectTimer.start(std::chrono::duration_cast<std::chrono::milliseconds>(_backoffUnit * seconds));
}

void RealtimeOrderUpdatesService::handleMessage(const QString& text) {
    const Json message = Json::parse(toStdString(text), nullptr, false);
    if (!message.is_object()) return;
    const QString event = JsonRead::textOr(message, {"event"});
    Json data = Json::object();
    if (const auto it = message.find("data"); it != message.end()) {
        if (it->is_string()) {
            const Json decoded = Json::parse(it->get<std::string>(), nullptr, false);
            if (decoded.is_object()) data = decoded;
        } else if (it->is_object()) {
            data = *it;
        }
    }

    if (event == QLatin1String("pusher:connection_established")) {
        const auto socketId = JsonRead::text(data, {"socket_id"});
        if (!socketId) return;
        runDetached(QStringLiteral("realtime.subscribe"),
                    [this, id = *socketId]() { return subscribe(id); });
    } else if (event == QLatin1String("pusher_internal:subscription_succeeded")) {
        // Only a subscription proves the channel works; a server that accepts and closes at once
        // keeps backing off.
        _attempts = 0;
        if (_onConnection) _onConnection(true);
    } else if (event == QLatin1String("pusher:ping")) {
        send(eventMessage("pusher:pong", Json::object()));
    } else if (event == QLatin1String("online-order.created") || event == QLatin1String(".online-order.created")) {
        if (_onOrder) _onOrder(data);
    } else if (event == QLatin1String("pusher:error")) {
        const auto code = JsonRead::integer(data, {"code"});
        if (code && forbidsReconnect(static_cast<int>(*code))) _stopReconnecting = true;
    }
}

QCoro::Task<> RealtimeOrderUpdatesService::subscribe(QString socketId) {
    QPointer<RealtimeOrderUpdatesService> self(this);
    QPointer<QWebSocket> socket = _socket;
    const QString channel = _assignment.channel;
    const auto auth = co_await _authorizer->authorize(socketId, channel);
    if (!self || !socket || socket != _socket) co_return;
    if (!auth || auth->isEmpty()) {
        AppLogger::event(QStringLiteral("realtime.auth_refused"));
        co_return;
    }
    Json data = Json::object();
    data["auth"] = *auth;
    data["channel"] = channel;
    send(eventMessage("pusher:subscribe", std::move(data)));
}

void RealtimeOrderUpdatesService::send(const Json& message) {
    if (_socket && _socket->isValid()) _socket->sendTextMessage(jsonText(message));
}

void RealtimeOrderUpdatesService::closeSocket() {
    if (!_socket) return;
    QWebSocket* socket = _socket;
    _socket = nullptr;
    QObject::disconnect(socket, nullptr, this, nullptr);
    socket->close();
    socket->deleteLater();
}

} // namespace tpos
