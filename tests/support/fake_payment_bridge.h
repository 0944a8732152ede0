#pragma once

#include <QByteArray>
#include <QHash>
#include <QSslCertificate>
#include <QSslKey>
#include <QTcpServer>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

class QTcpSocket;

// A payment bridge on 127.0.0.1 for tests: answers "/health" and "/payments" from a script, keeps
// the outcome of every idempotency key (a repeated key gets the stored outcome and charges
// nothing), and records every request it read. With `useTls` it speaks HTTPS only.
class FakePaymentBridge : public QTcpServer {
    Q_OBJECT
public:
    struct Reply {
        int status = 200;
        QByteArray body;
        int delayMs = 0;
        bool drop = false;   // close the connection without an answer
        bool charges = true; // the terminal took the money (a dropped answer loses only the reply)
    };
    struct Request {
        QByteArray method;
        QString path;
        QHash<QString, QByteArray> headers; // lower-case names
        QByteArray body;
    };

    explicit FakePaymentBridge(QObject* parent = nullptr);
    void useTls(const QSslCertificate& certificate, const QSslKey& key);

    quint16 port() const { return serverPort(); }

    std::deque<Reply> chargeScript; // taken one per new charge; empty gives an approval
    Reply healthReply{200, R"({"status":"ok"})"};
    std::vector<Request> requests;
    std::vector<std::int64_t> charged; // amounts the terminal took, in order
    int handshakeFailures = 0;

    static QByteArray approvedBody(const QString& transactionId);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    void serve(QTcpSocket* socket);
    void answer(QTcpSocket* socket, const Request& request);
    Reply chargeReply(const Request& request);

    std::optional<QSslCertificate> _certificate;
    QSslKey _key;
    QHash<QString, Reply> _outcomes; // by idempotency key
};

// A certificate authority and a server certificate for 127.0.0.1 made with the openssl tool.
struct TestCertificates {
    QByteArray authorityPem;
    QSslCertificate server;
    QSslKey serverKey;

    // Empty authority when the tool failed (the reason in `error`).
    static TestCertificates make(QString* error);
};
