#pragma once

#include <QHostAddress>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <chrono>

class QWebSocket;
class QWebSocketServer;

// A realtime peer on 127.0.0.1 speaking the Pusher Channels protocol 7 as the terminal and the
// protocol's own clients use it: connection established (data as JSON text, with the activity
// timeout), private-channel subscribe with its HMAC-SHA256 signature checked, subscription
// succeeded, unsubscribe, ping and pong both ways, and channel events sent only to the sockets
// subscribed to their channel. An unknown app key is closed with 4001, a bad signature with 4009. It can
// refuse connections (by not listening), accept and close at once with a given code, or drop connections
// without a close frame.
class TestRealtimeServer : public QObject {
    Q_OBJECT
public:
    static constexpr int kAbnormalClose = 1006; // no close frame: the connection is dropped

    TestRealtimeServer(QString appKey, QString appSecret, QObject* parent = nullptr);
    ~TestRealtimeServer() override;

    quint16 listen(quint16 port = 0); // 0 picks a free port
    void stopListening();             // new connections are then refused
    quint16 port() const { return _port; }

    // The "auth" text the back-office would sign for a socket and channel.
    static QString signature(const QString& key, const QString& secret, const QString& socketId,
                             const QString& channel);

    // Accept and then close every new connection with this code (0: behave normally; 1006 drops
    // the connection).
    void setCloseOnAccept(int closeCode) { _closeOnAccept = closeCode; }
    // The activity timeout announced to clients, in seconds; the server pings a client after that
    // many `unit`s without a message from it (tests shorten the unit).
    void setActivityTimeout(int seconds, std::chrono::milliseconds unit = std::chrono::seconds(1));
    // A silent peer reads nothing and answers nothing, like a connection that died on the way.
    void setSilent(bool silent) { _silent = silent; }

    void sendPing();
    // An order event on `channel` to the sockets subscribed to it; an empty channel sends it to every
    // subscribed socket on its own channel.
    void sendOrder(const QJsonObject& order, bool dataAsText, bool leadingDot = false,
                   const QString& channel = QString());
    void sendRaw(const QString& text);
    void closeAll(int closeCode = 1000); // 1006 drops the connections without a close frame

    int connectionCount() const { return _connections; }
    int pongCount() const { return _pongs; }
    int pingsReceived() const { return _pingsReceived; }
    int pingsSent() const { return _pingsSent; }
    int openConnections() const;
    QStringList subscribedChannels() const { return _subscribed; } // every subscription, in order
    int subscribersOf(const QString& channel) const;               // open sockets subscribed to it now
    int rejectedSubscriptions() const { return _rejected; }

Q_SIGNALS:
    void clientConnected();
    void subscribed(const QString& channel);
    void pongReceived();

private:
    void onNewConnection();
    void onMessage(QWebSocket* client, const QString& text);
    void sendEvent(QWebSocket* client, const QString& event, const QJsonValue& data,
                   const QString& channel = QString());
    void closeClient(QWebSocket* client, int closeCode);
    void pingClient(QWebSocket* client);

    QString _key;
    QString _secret;
    QWebSocketServer* _server = nullptr;
    QList<QPointer<QWebSocket>> _clients;
    quint16 _port = 0;
    int _closeOnAccept = 0;
    int _activityTimeoutSeconds = 120;
    std::chrono::milliseconds _activityUnit{1000};
    bool _silent = false;
    int _connections = 0;
    int _pongs = 0;
    int _pingsReceived = 0;
    int _pingsSent = 0;
    int _rejected = 0;
    int _nextSocket = 1;
    QStringList _subscribed;
};
