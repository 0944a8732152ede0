#pragma once

#include <QHostAddress>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class QWebSocket;
class QWebSocketServer;

// A realtime peer on 127.0.0.1 speaking the Pusher Channels messages the terminal uses: connection
// established (data as JSON text), private-channel subscribe with its HMAC-SHA256 signature checked,
// subscription succeeded, ping, and order events. It can refuse connections (by not listening) or
// accept and close at once with a given code.
class TestRealtimeServer : public QObject {
    Q_OBJECT
public:
    TestRealtimeServer(QString appKey, QString appSecret, QObject* parent = nullptr);
    ~TestRealtimeServer() override;

    quint16 listen(quint16 port = 0); // 0 picks a free port
    void stopListening();             // new connections are then refused
    quint16 port() const { return _port; }

    // The "auth" text the back-office would sign for a socket and channel.
    static QString signature(const QString& key, const QString& secret, const QString& socketId,
                             const QString& channel);

    // Accept and then close every new connection with this code (0: behave normally).
    void setCloseOnAccept(int closeCode) { _closeOnAccept = closeCode; }

    void sendPing();
    void sendOrder(const QJsonObject& order, bool dataAsText, bool leadingDot = false);
    void sendRaw(const QString& text);
    void closeAll(int closeCode = 1000);

    int connectionCount() const { return _connections; }
    int pongCount() const { return _pongs; }
    QStringList subscribedChannels() const { return _subscribed; }
    int rejectedSubscriptions() const { return _rejected; }

Q_SIGNALS:
    void clientConnected();
    void subscribed(const QString& channel);
    void pongReceived();

private:
    void onNewConnection();
    void onMessage(QWebSocket* client, const QString& text);

    QString _key;
    QString _secret;
    QWebSocketServer* _server = nullptr;
    QList<QPointer<QWebSocket>> _clients;
    quint16 _port = 0;
    int _closeOnAccept = 0;
    int _connections = 0;
    int _pongs = 0;
    int _rejected = 0;
    int _nextSocket = 1;
    QStringList _subscribed;
};
