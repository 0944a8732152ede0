#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <utility>

class QTcpServer;
class QTcpSocket;

// One request as it arrived on the wire.
struct BackofficeRequest {
    QByteArray method;
    QByteArray target;  // path and query exactly as sent (still percent-encoded)
    QByteArray rawPath; // target without the query
    QByteArray query;   // after "?", still encoded
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;

    // A header value by case-insensitive name; empty when absent.
    QByteArray header(const QByteArray& name) const;
    bool hasHeader(const QByteArray& name) const;
    // The decoded value of one query parameter; empty when absent.
    QString queryValue(const QString& name) const;
    bool hasQuery(const QString& name) const;
    // Path segments, each percent-decoded on its own (so "%2F" stays inside its segment).
    QStringList segments() const;
};

// What the server does with a request.
struct BackofficeReply {
    int status = 200;
    QByteArray body;
    QByteArray contentType = QByteArrayLiteral("application/json");
    int delayMs = 0;                                       // wait before answering
    bool drop = false;                                     // close the connection without an answer
    QList<std::pair<QByteArray, QByteArray>> headers = {}; // more header lines, sent as given
};

// A minimal HTTP/1.1 server on 127.0.0.1 built on QTcpServer, so that tests control every byte:
// delays, dropped connections and malformed bodies. One request per connection.
class BackofficeHttpServer : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<BackofficeReply(const BackofficeRequest&)>;

    explicit BackofficeHttpServer(Handler handler, QObject* parent = nullptr);
    ~BackofficeHttpServer() override;

    quint16 listen(quint16 port);
    quint16 port() const;

    // Requests the filter takes are kept unanswered, and not handed to the handler, until
    // releaseHeld(): a test can act while a client waits for an answer.
    using HoldFilter = std::function<bool(const BackofficeRequest&)>;
    void setHoldFilter(HoldFilter filter) { _hold = std::move(filter); }
    int heldCount() const { return static_cast<int>(_held.size()); }
    // Hands every held request to the handler, in arrival order, and answers it.
    void releaseHeld();

private:
    void onConnection();
    void onReadable(QTcpSocket* socket);
    void handle(QTcpSocket* socket, const BackofficeRequest& request);
    void answer(QTcpSocket* socket, const BackofficeReply& reply);

    Handler _handler;
    QTcpServer* _server;
    HoldFilter _hold;
    QList<std::pair<QPointer<QTcpSocket>, BackofficeRequest>> _held;
};
