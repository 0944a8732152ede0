#include "support/fake_payment_bridge.h"

#include "core/utils/json.h"

#include <QFile>
#include <QProcess>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>

FakePaymentBridge::FakePaymentBridge(QObject* parent) : QTcpServer(parent) {
    listen(QHostAddress::LocalHost, 0);
}

void FakePaymentBridge::useTls(const QSslCertificate& certificate, const QSslKey& key) {
    _certificate = certificate;
    _key = key;
}

QByteArray FakePaymentBridge::approvedBody(const QString& transactionId) {
    tpos::Json body = tpos::Json::object();
    body["status"] = "approved";
    body["transaction_id"] = transactionId;
    body["approval_code"] = "A1B2C3";
    body["last4"] = "4242";
    body["provider"] = "test-acquirer";
    return QByteArray::fromStdString(body.dump());
}

void FakePaymentBridge::incomingConnection(qintptr descriptor) {
    if (_certificate) {
        auto* socket = new QSslSocket(this);
        socket->setSocketDescriptor(descriptor);
        socket->setLocalCertificate(*_certificate);
        socket->setPrivateKey(_key);
        connect(socket, &QSslSocket::sslErrors, this, [this] { ++handshakeFailures; });
        connect(socket, &QSslSocket::errorOccurred, this, [this, socket](QAbstractSocket::SocketError error) {
            if (error == QAbstractSocket::SslHandshakeFailedError || !socket->isEncrypted())
                ++handshakeFailures;
        });
        serve(socket);
        socket->startServerEncryption();
        return;
    }
    auto* socket = new QTcpSocket(this);
    socket->setSocketDescriptor(descriptor);
    serve(socket);
}

void FakePaymentBridge::serve(QTcpSocket* socket) {
    auto buffer = std::make_shared<QByteArray>();
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
        *buffer += socket->readAll();
        const qsizetype end = buffer->indexOf("\r\n\r\n");
        if (end < 0 || socket->property("answered").toBool()) return;
        Request request;
        const QList<QByteArray> lines = buffer->left(end).split('\n');
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        request.method = requestLine.value(0);
        request.path = QString::fromUtf8(requestLine.value(1));
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0)
                request.headers.insert(QString::fromLatin1(lines[i].left(colon).trimmed().toLower()),
                                       lines[i].mid(colon + 1).trimmed());
        }
        const qsizetype length = request.headers.value(QStringLiteral("content-length")).toLongLong();
        if (buffer->size() < end + 4 + length) return;
        request.body = buffer->mid(end + 4, length);
        socket->setProperty("answered", true);
        requests.push_back(request);
        answer(socket, request);
    });
}

FakePaymentBridge::Reply FakePaymentBridge::chargeReply(const Request& request) {
    const tpos::Json body = tpos::Json::parse(request.body.toStdString(), nullptr, false);
    const QString key = body.is_object() && body.contains("idempotency_key")
                            ? tpos::toQString(body["idempotency_key"].get<std::string>())
                            : QString();
    if (!key.isEmpty() && _outcomes.contains(key)) {
        Reply stored = _outcomes.value(key);
        stored.delayMs = 0;
        return stored;
    }
    Reply reply;
    if (!chargeScript.empty()) {
        reply = chargeScript.front();
        chargeScript.pop_front();
    } else {
        reply.body = approvedBody(QStringLiteral("tx-%1").arg(charged.size() + 1));
    }
    if (reply.charges) charged.push_back(body.value("amount_fils", std::int64_t(0)));
    Reply outcome = reply;
    if (reply.drop)
        outcome = Reply{200, approvedBody(QStringLiteral("tx-%1").arg(charged.size())), 0, false, true};
    if (!key.isEmpty()) _outcomes.insert(key, outcome);
    return reply;
}

void FakePaymentBridge::answer(QTcpSocket* socket, const Request& request) {
    Reply reply;
    if (request.path.endsWith(QLatin1String("/health")))
        reply = healthReply;
    else if (request.path.endsWith(QLatin1String("/payments")) && request.method == "POST")
        reply = chargeReply(request);
    else
        reply = Reply{404, R"({"message":"not found"})"};

    auto send = [socket, reply] {
        if (reply.drop) {
            socket->abort();
            return;
        }
        QByteArray raw = "HTTP/1.1 " + QByteArray::number(reply.status) + " X\r\nConnection: close\r\n";
        raw += "Content-Type: application/json\r\nContent-Length: " + QByteArray::number(reply.body.size()) +
               "\r\n\r\n";
        raw += reply.body;
        socket->write(raw);
        socket->disconnectFromHost();
    };
    if (reply.delayMs > 0)
        QTimer::singleShot(reply.delayMs, socket, send);
    else
        send();
}

namespace {

bool runOpenssl(const QTemporaryDir& dir, const QStringList& arguments, QString* error) {
    QProcess process;
    process.setWorkingDirectory(dir.path());
    process.start(QStringLiteral("openssl"), arguments);
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        if (error) *error = QString::fromLocal8Bit(process.readAllStandardError()) + process.errorString();
        return false;
    }
    return true;
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TestCertificates TestCertificates::make(QString* error) {
    TestCertificates made;
    QTemporaryDir dir;
    QFile extensions(dir.filePath(QStringLiteral("server.ext")));
    if (!extensions.open(QIODevice::WriteOnly)) return made;
    extensions.write("subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n");
    extensions.close();
    const QStringList ec{QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                         QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};
    const bool ok =
        runOpenssl(dir,
                   QStringList{"req", "-x509"} + ec +
                       QStringList{"-keyout", "ca.key", "-out", "ca.pem", "-days", "2", "-subj",
                                   "/CN=Test Bridge CA"},
                   error) &&
        runOpenssl(dir,
                   QStringList{"req"} + ec +
                       QStringList{"-keyout", "server.key", "-out", "server.csr", "-subj", "/CN=127.0.0.1"},
                   error) &&
        runOpenssl(dir,
                   {"x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
                    "-CAcreateserial", "-out", "server.pem", "-days", "2", "-extfile", "server.ext"},
                   error);
    if (!ok) return made;
    made.authorityPem = readFile(dir.filePath(QStringLiteral("ca.pem")));
    made.server = QSslCertificate(readFile(dir.filePath(QStringLiteral("server.pem"))), QSsl::Pem);
    made.serverKey = QSslKey(readFile(dir.filePath(QStringLiteral("server.key"))), QSsl::Ec, QSsl::Pem);
    return made;
}
