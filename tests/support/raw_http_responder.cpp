#include "support/raw_http_responder.h"

#include <QTcpSocket>
#include <QTimer>

RawHttpResponder::RawHttpResponder(Handler handler, QObject* parent)
    : QObject(parent), _handler(std::move(handler)) {
    _server.listen(QHostAddress::LocalHost, 0);
    connect(&_server, &QTcpServer::newConnection, this, &RawHttpResponder::onConnection);
}

QByteArray RawHttpResponder::answer(int status, const QByteArray& body, const QByteArray& contentType,
                                    bool withLength, const QByteArray& extraHeaders) {
    QByteArray raw = "HTTP/1.1 " + QByteArray::number(status) + " X\r\nConnection: close\r\n";
    if (!contentType.isEmpty()) raw += "Content-Type: " + contentType + "\r\n";
    if (withLength) raw += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    raw += extraHeaders;
    raw += "\r\n";
    raw += body;
    return raw;
}

void RawHttpResponder::onConnection() {
    while (QTcpSocket* socket = _server.nextPendingConnection()) {
        ++_open;
        _maxConcurrent = std::max(_maxConcurrent, _open);
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            --_open;
            socket->deleteLater();
        });
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
            *buffer += socket->readAll();
            const int end = buffer->indexOf("\r\n\r\n");
            if (end < 0 || socket->property("answered").toBool()) return;
            socket->setProperty("answered", true);
            const QList<QByteArray> lines = buffer->left(end).split('\n');
            const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
            const QString path = QString::fromUtf8(requestLine.value(1));
            _lastHeaders.clear();
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const int colon = lines[i].indexOf(':');
                if (colon > 0)
                    _lastHeaders.insert(QString::fromLatin1(lines[i].left(colon).trimmed().toLower()),
                                        lines[i].mid(colon + 1).trimmed());
            }
            _paths.append(path);
            const QByteArray raw = _handler(path);
            auto send = [socket, raw] {
                socket->write(raw);
                socket->disconnectFromHost();
            };
            if (_delayMs > 0)
                QTimer::singleShot(_delayMs, socket, send);
            else
                send();
        });
    }
}
