#include "shared/services/realtime/realtime_order_updates_service.h"

#include "core/errors/app_logger.h"
#include "core/utils/bounded_json.h"
#include "core/utils/detached_task.h"
#include "core/utils/json_read.h"

#include <QWebSocket>
#include <qcorowebsocket.h>

#include <algorithm>

namespace tpos {

namespace {
constexpr std::chrono::seconds kOpenTimeout{15};
constexpr const char* kEstablished = "tpos_established";

Json eventMessage(const char* event, Json data) {
    Json message = Json::object();
    message["event"] = event;
    message["data"] = std::move(data);
    return message;
}
} // namespace

RealtimeCloseAction realtimeCloseAction(int closeCode) {
    if (closeCode >= 4000 && closeCode <= 4099) return RealtimeCloseAction::Stop;
    if (closeCode >= 4100 && closeCode <= 4199) return RealtimeCloseAction::BackOff;
    if (closeCode >= 4200 && closeCode <= 4299) return RealtimeCloseAction::ReconnectNow;
    if (closeCode >= 4300) return RealtimeCloseAction::Stop;
    return RealtimeCloseAction::BackOff;
}

RealtimeOrderUpdatesService::RealtimeOrderUpdatesService(
    std::shared_ptr<RealtimeChannelAuthorizer> authorizer, QObject* parent)
    : QObject(parent), _authorizer(std::move(authorizer)) {
    _reconnectTimer.setSingleShot(true);
    QObject::connect(&_reconnectTimer, &QTimer::timeout, this, [this] {
        runDetached(QStringLiteral("realtime.reconnect"), [this]() { return open(); });
    });
    _livenessTimer.setSingleShot(true);
    QObject::connect(&_livenessTimer, &QTimer::timeout, this, [this] { onLivenessTimeout(); });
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
    _activityTimeoutSeconds = kDefaultActivityTimeoutSeconds;
    _awaitingPong = false;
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
        AppLogger::event(QStringLiteral("realtime.connect_failed"),
                         {{"attempt", QString::number(_attempts)}});
        if (_onConnection) _onConnection(false);
        scheduleReconnect();
        co_return;
    }
    socket->setProperty(kEstablished, true);
    _awaitingPong = false;
    restartActivityTimer();
    // The server may already have closed it in the same turn as the handshake.
    if (socket->state() != QAbstractSocket::ConnectedState) handleClosed(socket);
}

void RealtimeOrderUpdatesService::handleClosed(QWebSocket* socket) {
    if (socket != _socket) return;
    const int code = static_cast<int>(socket->closeCode());
    _socket = nullptr;
    _livenessTimer.stop();
    socket->deleteLater();
    if (_onConnection) _onConnection(false);
    const RealtimeCloseAction action = realtimeCloseAction(code);
    if (action == RealtimeCloseAction::Stop) {
        _stopReconnecting = true;
        AppLogger::event(QStringLiteral("realtime.closed_for_good"), {{"code", QString::number(code)}});
        return;
    }
    scheduleReconnect(action == RealtimeCloseAction::ReconnectNow);
}

void RealtimeOrderUpdatesService::scheduleReconnect(bool immediate) {
    if (_disposed || _stopReconnecting || _reconnectTimer.isActive()) return;
    // At once only after a subscribed connection: a server that keeps closing with a reconnect code
    // before any subscription is backed off like any other failure.
    if (immediate && _attempts == 0) {
        Q_EMIT reconnectScheduled(0);
        _reconnectTimer.start(0);
        return;
    }
    const int seconds = reconnectDelaySeconds(_attempts);
    ++_attempts;
    Q_EMIT reconnectScheduled(seconds);
    _reconnectTimer.start(std::chrono::duration_cast<std::chrono::milliseconds>(_backoffUnit * seconds));
}

void RealtimeOrderUpdatesService::handleMessage(const QString& text) {
    BoundedJson::Result parsed = BoundedJson::read(text.toUtf8());
    if (parsed.failure == BoundedJson::Failure::tooDeep) {
        AppLogger::event(QStringLiteral("realtime.message_refused"), {{"reason", parsed.error}});
        return;
    }
    const Json message = std::move(parsed.value);
    if (!message.is_object()) return;
    // Any message proves the connection alive.
    _awaitingPong = false;
    restartActivityTimer();
    const QString event = JsonRead::textOr(message, {"event"});
    const auto channel = JsonRead::text(message, {"channel"});
    if (channel && *channel != _assignment.channel) return; // another channel's event
    Json data = Json::object();
    if (const auto it = message.find("data"); it != message.end()) {
        if (it->is_string()) {
            BoundedJson::Result decoded = BoundedJson::read(it->get_ref<const std::string&>());
            if (decoded.failure == BoundedJson::Failure::tooDeep) {
                AppLogger::event(QStringLiteral("realtime.message_refused"), {{"reason", decoded.error}});
                return;
            }
            if (decoded.value.is_object()) data = std::move(decoded.value);
        } else if (it->is_object()) {
            data = *it;
        }
    }

    if (event == QLatin1String("pusher:connection_established")) {
        const auto socketId = JsonRead::text(data, {"socket_id"});
        if (!socketId) return;
        // The server's activity timeout, when it asks for a shorter one than the client's.
        if (const auto timeout = JsonRead::integer(data, {"activity_timeout"}); timeout && *timeout > 0) {
            _activityTimeoutSeconds =
                static_cast<int>(std::min<long long>(*timeout, kDefaultActivityTimeoutSeconds));
            restartActivityTimer();
        }
        runDetached(QStringLiteral("realtime.subscribe"), [this, id = *socketId]() { return subscribe(id); });
    } else if (event == QLatin1String("pusher_internal:subscription_succeeded")) {
        // Only a subscription proves the channel works; a server that accepts and closes at once
        // keeps backing off.
        _attempts = 0;
        if (_onConnection) _onConnection(true);
    } else if (event == QLatin1String("pusher:ping")) {
        send(eventMessage("pusher:pong", Json::object()));
    } else if (event == QLatin1String("online-order.created") ||
               event == QLatin1String(".online-order.created")) {
        if (_onOrder) _onOrder(data);
    }
    // Error events decide nothing: the close code that follows decides whether to reconnect.
}

void RealtimeOrderUpdatesService::restartActivityTimer() {
    if (!_socket) return;
    _livenessTimer.start(std::chrono::duration_cast<std::chrono::milliseconds>(
        _livenessUnit * (_awaitingPong ? kPongTimeoutSeconds : _activityTimeoutSeconds)));
}

void RealtimeOrderUpdatesService::onLivenessTimeout() {
    if (!_socket) return;
    if (!_awaitingPong) {
        _awaitingPong = true;
        send(eventMessage("pusher:ping", Json::object()));
        Q_EMIT pingSent();
        restartActivityTimer();
        return;
    }
    // No answer within the pong timeout: the connection is dead even if the socket does not know it.
    AppLogger::event(QStringLiteral("realtime.pong_timeout"));
    QWebSocket* socket = _socket;
    _socket = nullptr;
    _awaitingPong = false;
    QObject::disconnect(socket, nullptr, this, nullptr);
    socket->abort();
    socket->deleteLater();
    if (_onConnection) _onConnection(false);
    scheduleReconnect();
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
    _livenessTimer.stop();
    _awaitingPong = false;
    if (!_socket) return;
    QWebSocket* socket = _socket;
    _socket = nullptr;
    QObject::disconnect(socket, nullptr, this, nullptr);
    socket->close();
    socket->deleteLater();
}

} // namespace tpos
