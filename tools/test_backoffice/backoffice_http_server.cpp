#include "backoffice_http_server.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>

#include <utility>

namespace {
constexpr qsizetype maxRequestBytes = 8 * 1024 * 1024;

QByteArray reasonPhrase(int status) {
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 409: return "Conflict";
    case 422: return "Unprocessable Entity";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}
} // namespace

QByteArray BackofficeRequest::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
    }
    return {};
}

bool BackofficeRequest::hasHeader(const QByteArray& name) const {
    return std::any_of(headers.begin(), headers.end(), [&](const auto& entry) {
        return entry.first.compare(name, Qt::CaseInsensitive) == 0;
    });
}

QString BackofficeRequest::queryValue(const QString& name) const {
    const QUrlQuery parsed(QString::fromUtf8(query));
    return parsed.queryItemValue(name, QUrl::FullyDecoded);
}

bool BackofficeRequest::hasQuery(const QString& name) const {
    return QUrlQuery(QString::fromUtf8(query)).hasQueryItem(name);
}

QStringList BackofficeRequest::segments() const {
    QStringList out;
    for (const QByteArray& part : rawPath.split('/')) {
        if (!part.isEmpty()) out << QString::fromUtf8(QByteArray::fromPercentEncoding(part));
    }
    return out;
}

BackofficeHttpServer::BackofficeHttpServer(Handler handler, QObject* parent)
    : QObject(parent), _handler(std::move(handler)), _server(new QTcpServer(this)) {
    connect(_server, &QTcpServer::newConnection, this, &BackofficeHttpServer::onConnection);
}

BackofficeHttpServer::~BackofficeHttpServer() = default;

quint16 BackofficeHttpServer::listen(quint16 port) {
    if (!_server->listen(QHostAddress::LocalHost, port)) return 0;
    return _server->serverPort();
}

quint16 BackofficeHttpServer::port() const {
    return _server->serverPort();
}

void BackofficeHttpServer::onConnection() {
    while (QTcpSocket* socket = _server->nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadable(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void BackofficeHttpServer::onReadable(QTcpSocket* socket) {
    if (socket->property("answered").toBool()) return;
    QByteArray buffer = socket->property("buffer").toByteArray() + socket->readAll();
    if (buffer.size() > maxRequestBytes) {
        socket->abort();
        return;
    }
    socket->setProperty("buffer", buffer);
    const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0) return;

    BackofficeRequest request;
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    request.method = requestLine.value(0);
    request.target = requestLine.value(1);
    const qsizetype mark = request.target.indexOf('?');
    request.rawPath = mark < 0 ? request.target : request.target.left(mark);
    request.query = mark < 0 ? QByteArray() : request.target.mid(mark + 1);
    qsizetype contentLength = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0) continue;
        const QByteArray name = line.left(colon).trimmed();
        const QByteArray value = line.mid(colon + 1).trimmed();
        request.headers.append({name, value});
        if (name.compare("Content-Length", Qt::CaseInsensitive) == 0) contentLength = value.toLongLong();
    }
    const qsizetype bodyStart = headerEnd + 4;
    if (buffer.size() - bodyStart < contentLength) return; // wait for the rest of the body
    request.body = buffer.mid(bodyStart, contentLength);
    socket->setProperty("answered", true);
    if (_hold && _hold(request)) {
        _held.append({QPointer<QTcpSocket>(socket), request});
        return;
    }
    handle(socket, request);
}

void BackofficeHttpServer::releaseHeld() {
    const auto held = std::exchange(_held, {});
    for (const auto& [socket, request] : held) {
        // A client that gave up meanwhile has closed its connection.
        if (socket) handle(socket, request);
    }
}

void BackofficeHttpServer::handle(QTcpSocket* socket, const BackofficeRequest& request) {
    const BackofficeReply reply = _handler(request);
    if (reply.delayMs > 0) {
        QTimer::singleShot(reply.delayMs, socket, [this, socket, reply] { answer(socket, reply); });
    } else {
        answer(socket, reply);
    }
}

void BackofficeHttpServer::answer(QTcpSocket* socket, const BackofficeReply& reply) {
    if (reply.drop) {
        socket->abort();
        return;
    }
    QByteArray head =
        "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status) + "\r\n";
    if (!reply.contentType.isEmpty()) head += "Content-Type: " + reply.contentType + "\r\n";
    for (const auto& [name, value] : reply.headers)
        head += name + ": " + value + "\r\n";
    head += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    head += "Connection: close\r\n\r\n";
    socket->write(head + reply.body);
    socket->disconnectFromHost();
}
