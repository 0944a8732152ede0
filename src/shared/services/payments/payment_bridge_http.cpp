#include "shared/services/payments/payment_bridge_http.h"

#include "shared/services/network/socket_wake.h"

#include <QDeadlineTimer>
#include <QNetworkProxy>
#include <QSslConfiguration>
#include <QSslSocket>
#include <qcorosignal.h>

namespace tpos {
namespace {

struct ParsedAnswer {
    bool complete = false;
    int status = 0;
    QByteArray body;
};

// Decodes a chunked body; none while it is incomplete.
std::optional<QByteArray> dechunk(const QByteArray& raw) {
    QByteArray body;
    qsizetype at = 0;
    while (true) {
        const qsizetype lineEnd = raw.indexOf("\r\n", at);
        if (lineEnd < 0) return std::nullopt;
        bool ok = false;
        const qsizetype size = raw.mid(at, lineEnd - at).split(';').value(0).trimmed().toLongLong(&ok, 16);
        if (!ok) return std::nullopt;
        at = lineEnd + 2;
        if (size == 0) return body;
        if (raw.size() < at + size + 2) return std::nullopt;
        body += raw.mid(at, size);
        at += size + 2;
    }
}

// Reads what has arrived; `closed` when the peer has finished sending.
ParsedAnswer parseAnswer(const QByteArray& raw, bool closed) {
    ParsedAnswer answer;
    const qsizetype end = raw.indexOf("\r\n\r\n");
    if (end < 0) return answer;
    const QList<QByteArray> lines = raw.left(end).split('\n');
    const QList<QByteArray> statusLine = lines.value(0).trimmed().split(' ');
    if (!statusLine.value(0).startsWith("HTTP/")) return answer;
    bool ok = false;
    answer.status = statusLine.value(1).toInt(&ok);
    if (!ok) return answer;
    std::optional<qsizetype> length;
    bool chunked = false;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon <= 0) continue;
        const QByteArray name = lines[i].left(colon).trimmed().toLower();
        const QByteArray value = lines[i].mid(colon + 1).trimmed();
        if (name == "content-length") length = value.toLongLong();
        if (name == "transfer-encoding" && value.toLower().contains("chunked")) chunked = true;
    }
    const QByteArray rest = raw.mid(end + 4);
    if (chunked) {
        const std::optional<QByteArray> body = dechunk(rest);
        answer.complete = body.has_value();
        answer.body = body.value_or(QByteArray());
    } else if (length) {
        answer.complete = rest.size() >= *length;
        answer.body = rest.left(*length);
    } else {
        answer.complete = closed;
        answer.body = rest;
    }
    return answer;
}

// What is left of the phase, or of the overall limit when that ends first.
qint64 remainingOf(const QDeadlineTimer& phase, const QDeadlineTimer& overall) {
    const qint64 left = phase.remainingTime();
    const qint64 overallLeft = overall.remainingTime();
    return overallLeft < 0 ? left : std::min(left, overallLeft);
}

} // namespace

QCoro::Task<PaymentBridgeResponse> sendPaymentBridgeRequest(PaymentBridgeRequest request,
                                                            PaymentBridgeTimeouts timeouts) {
    PaymentBridgeResponse response;
    const bool tls = request.url.scheme().toLower() == QLatin1String("https");
    const QString host = request.url.host();
    const int port = request.url.port(tls ? 443 : 80);
    const QDeadlineTimer overall = request.overallLimit ? QDeadlineTimer(*request.overallLimit)
                                                        : QDeadlineTimer(QDeadlineTimer::Forever);

    QSslSocket socket;
    SocketWake wake(socket); // declared after the socket: it goes first
    QObject::connect(&socket, &QSslSocket::readyRead, &wake, &SocketWake::woken);
    QObject::connect(&socket, &QSslSocket::encrypted, &wake, &SocketWake::woken);
    socket.setProxy(QNetworkProxy::NoProxy);

    QDeadlineTimer phase;
    QByteArray raw;
    auto failed = [&](const QString& text) {
        response.error = text;
        response.limitReached = overall.hasExpired();
        socket.abort();
        return response;
    };

    if (tls) {
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setCaCertificates(configuration.caCertificates() + request.extraAuthorities);
        configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
        socket.setSslConfiguration(configuration);
        socket.connectToHostEncrypted(host, quint16(port));
    } else {
        socket.connectToHost(host, quint16(port));
    }
    phase = QDeadlineTimer(timeouts.connect);
    while (tls ? !socket.isEncrypted() : socket.state() != QAbstractSocket::ConnectedState) {
        if (socket.error() != QAbstractSocket::UnknownSocketError ||
            socket.state() == QAbstractSocket::UnconnectedState)
            co_return failed(socket.errorString());
        const qint64 remaining = remainingOf(phase, overall);
        if (remaining == 0) co_return failed(QStringLiteral("Connection timeout"));
        wake.armFor(remaining);
        co_await qCoro(&wake, &SocketWake::woken);
    }

    QByteArray head = request.method + ' ' + request.url.path(QUrl::FullyEncoded).toUtf8();
    if (request.url.hasQuery()) head += '?' + request.url.query(QUrl::FullyEncoded).toUtf8();
    head += " HTTP/1.1\r\nHost: " + host.toUtf8() + ':' + QByteArray::number(port) + "\r\n";
    for (const auto& [name, value] : request.headers)
        head += name + ": " + value + "\r\n";
    head += "Content-Length: " + QByteArray::number(request.body.size()) + "\r\nConnection: close\r\n\r\n";
    response.requestSent = true;
    socket.write(head + request.body);
    phase = QDeadlineTimer(timeouts.send);
    while (socket.bytesToWrite() > 0 || (tls && socket.encryptedBytesToWrite() > 0)) {
        if (socket.error() != QAbstractSocket::UnknownSocketError) co_return failed(socket.errorString());
        const qint64 remaining = remainingOf(phase, overall);
        if (remaining == 0) co_return failed(QStringLiteral("Send timeout"));
        wake.armFor(remaining);
        co_await qCoro(&wake, &SocketWake::woken);
    }

    phase = QDeadlineTimer(timeouts.receive);
    while (true) {
        const QByteArray arrived = socket.readAll();
        if (!arrived.isEmpty()) {
            raw += arrived;
            phase = QDeadlineTimer(timeouts.receive);
        }
        const bool closed = socket.state() == QAbstractSocket::UnconnectedState ||
                            socket.error() == QAbstractSocket::RemoteHostClosedError;
        const ParsedAnswer answer = parseAnswer(raw, closed && socket.bytesAvailable() == 0);
        if (answer.complete) {
            response.status = answer.status;
            response.body = answer.body;
            socket.abort();
            co_return response;
        }
        if (closed && socket.bytesAvailable() == 0)
            co_return failed(raw.isEmpty() ? socket.errorString()
                                           : QStringLiteral("Connection closed mid-answer"));
        if (socket.error() != QAbstractSocket::UnknownSocketError &&
            socket.error() != QAbstractSocket::RemoteHostClosedError)
            co_return failed(socket.errorString());
        const qint64 remaining = remainingOf(phase, overall);
        if (remaining == 0) co_return failed(QStringLiteral("Receive timeout"));
        wake.armFor(remaining);
        co_await qCoro(&wake, &SocketWake::woken);
    }
}

} // namespace tpos
