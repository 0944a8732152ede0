#pragma once

#include "core/utils/json.h"
#include "features/online_orders/application/online_order_feed.h"
#include "shared/services/realtime/realtime_assignment.h"

#include <qcorotask.h>

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QWebSocket;

namespace tpos {

// Signs a private-channel subscription: the back-office answers with the "auth" text for a socket
// id and channel name, or none when it refuses.
class RealtimeChannelAuthorizer {
public:
    virtual ~RealtimeChannelAuthorizer() = default;
    virtual QCoro::Task<std::optional<QString>> authorize(QString socketId, QString channelName) = 0;
};

// What the client does after the server closes the connection with a given code.
enum class RealtimeCloseAction {
    Stop,         // the server refuses these settings: no reconnect until the assignment changes
    BackOff,      // reconnect after the back-off delay
    ReconnectNow, // reconnect at once
};

// Close codes as the protocol defines them: 4000-4099 stop, 4100-4199 back off, 4200-4299 reconnect
// at once, 4300 and above (unknown server errors) stop; below 4000 (normal closes, dropped
// connections, protocol errors) back off.
RealtimeCloseAction realtimeCloseAction(int closeCode);

// Keeps one WebSocket to the register's realtime channel (Pusher Channels protocol 7), subscribes to
// its private channel, answers pings, and reports the subscription state and every new online order.
// It watches the connection: after the server's activity timeout without a message it sends a ping,
// and when no pong (or any other message) follows within the pong timeout it drops the socket and
// reconnects with back-off.
// It is the program's online order feed.
class RealtimeOrderUpdatesService : public QObject, public OnlineOrderFeed {
    Q_OBJECT
public:
    using ConnectionCallback = OnlineOrderFeed::ConnectionCallback;
    using OrderCallback = OnlineOrderFeed::OrderCallback;

    explicit RealtimeOrderUpdatesService(std::shared_ptr<RealtimeChannelAuthorizer> authorizer,
                                         QObject* parent = nullptr);
    ~RealtimeOrderUpdatesService() override;

    QCoro::Task<> connectTo(Json assignmentData, ConnectionCallback onConnection,
                            OrderCallback onOrder) override;
    QCoro::Task<> disconnect();
    QCoro::Task<> dispose() override;

    static constexpr int kDefaultActivityTimeoutSeconds = 120;
    static constexpr int kPongTimeoutSeconds = 30;

    // 2^min(attempts, 5) seconds: 1, 2, 4, 8, 16, then 32.
    static int reconnectDelaySeconds(int attempts);

    // Tests shorten the back-off unit (one second in the program).
    void setBackoffUnit(std::chrono::milliseconds unit) { _backoffUnit = unit; }
    // Tests shorten the second of the activity and pong timeouts (one second in the program).
    void setLivenessUnit(std::chrono::milliseconds unit) { _livenessUnit = unit; }
    bool reconnectPending() const { return _reconnectTimer.isActive(); }
    // A connection is open or being opened. With no connection and no reconnect pending the
    // service dials nothing until it is given an assignment again.
    bool hasConnection() const { return !_socket.isNull(); }
    int reconnectAttempts() const { return _attempts; }

Q_SIGNALS:
    // For observers and tests: a reconnect was scheduled after `seconds` units.
    void reconnectScheduled(int seconds);
    // For observers and tests: the connection was quiet for the activity timeout and was pinged.
    void pingSent();

private:
    QCoro::Task<> open();
    void handleMessage(const QString& text);
    void handleClosed(QWebSocket* socket);
    void scheduleReconnect(bool immediate = false);
    void send(const Json& message);
    QCoro::Task<> subscribe(QString socketId);
    void closeSocket();
    void restartActivityTimer();
    void onLivenessTimeout();

    std::shared_ptr<RealtimeChannelAuthorizer> _authorizer;
    RealtimeAssignment _assignment;
    ConnectionCallback _onConnection;
    OrderCallback _onOrder;
    QPointer<QWebSocket> _socket;
    QTimer _reconnectTimer;
    QTimer _livenessTimer;
    std::chrono::milliseconds _backoffUnit{1000};
    std::chrono::milliseconds _livenessUnit{1000};
    int _activityTimeoutSeconds = kDefaultActivityTimeoutSeconds;
    bool _awaitingPong = false;
    bool _disposed = false;
    bool _stopReconnecting = false;
    int _attempts = 0;
};

} // namespace tpos
