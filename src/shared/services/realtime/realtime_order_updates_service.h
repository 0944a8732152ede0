#pragma once

#include "core/utils/json.h"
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

// Keeps one WebSocket to the register's realtime channel (Pusher Channels protocol 7), subscribes to
// its private channel, answers pings, and reports the subscription state and every new online order.
class RealtimeOrderUpdatesService : public QObject {
    Q_OBJECT
public:
    using ConnectionCallback = std::function<void(bool subscribed)>;
    using OrderCallback = std::function<void(const Json& order)>;

    explicit RealtimeOrderUpdatesService(std::shared_ptr<RealtimeChannelAuthorizer> authorizer,
                                         QObject* parent = nullptr);
    ~RealtimeOrderUpdatesService() override;

    QCoro::Task<> connectTo(Json assignmentData, ConnectionCallback onConnection, OrderCallback onOrder);
    QCoro::Task<> disconnect();
    QCoro::Task<> dispose();

    // 2^min(attempts, 5) seconds: 1, 2, 4, 8, 16, then 32.
    static int reconnectDelaySeconds(int attempts);

    // Tests shorten the back-off unit (one second in the program).
    void setBackoffUnit(std::chrono::milliseconds unit) { _backoffUnit = unit; }
    bool reconnectPending() const { return _reconnectTimer.isActive(); }
    int reconnectAttempts() const { return _attempts; }

Q_SIGNALS:
    // For observers and tests: a reconnect was scheduled after `seconds` units.
    void reconnectScheduled(int seconds);

private:
    QCoro::Task<> open();
    void handleMessage(const QString& text);
    void handleClosed(QWebSocket* socket);
    void scheduleReconnect();
    void send(const Json& message);
    QCoro::Task<> subscribe(QString socketId);
    void closeSocket();

    std::shared_ptr<RealtimeChannelAuthorizer> _authorizer;
    RealtimeAssignment _assignment;
    ConnectionCallback _onConnection;
    OrderCallback _onOrder;
    QPointer<QWebSocket> _socket;
    QTimer _reconnectTimer;
    std::chrono::milliseconds _backoffUnit{1000};
    bool _disposed = false;
    bool _stopReconnecting = false;
    int _attempts = 0;
};

} // namespace tpos
