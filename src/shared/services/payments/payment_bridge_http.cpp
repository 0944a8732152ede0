#include "shared/services/payments/payment_bridge_http.h"

#include "shared/services/network/socket_wake.h"

#include <QDeadlineTimer>
#include <QNetworkProxy>
#include <QSslConfiguration>
#include <QSslSocket>
#include <qcorosignal.h>

namespace tpos {
namespace {

// A bridge answers with a small JSON object; an answer (head, framing and body) that grows beyond
// this is refused rather than kept in memory.
constexpr qsizetype kBridgeAnswerLimit = 1024 * 1024;

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool isAsciiDigits(const QByteArray& text) {
    if (text.isEmpty()) return false;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// Reads an HTTP/1.1 answer as it arrives: the head once, then the body by its length, by its chunks
// or up to the end of the connection. Each byte is looked at once, so a hostile peer cannot make the
// reading loop; anything malformed or beyond the bound fails the answer at once.
class BridgeAnswerReader {
public:
    enum class State { reading, complete, failed };

    State state() const { return _state; }
    int status() const { return _status; }
    const QByteArray& body() const { return _body; }
    const QString& failure() const { return _failure; }

    void feed(const QByteArray& bytes) {
        if (_state != State::reading || bytes.isEmpty()) return;
        if (_raw.size() + bytes.size() > kBridgeAnswerLimit) {
            fail(QStringLiteral("Answer too large"));
            return;
        }
        _raw += bytes;
        advance();
    }

    // The peer finished sending.
    void finish() {
        if (_state != State::reading) return;
        if (_mode == Mode::untilClose) {
            _body = _raw.mid(_at);
            _state = State::complete;
        }
    }

private:
    enum class Mode { head, length, chunkSize, chunkData, untilClose };

    void fail(QString why) {
        _state = State::failed;
        _failure = std::move(why);
    }

    void advance() {
        while (_state == State::reading) {
            const qsizetype before = _at;
            const Mode mode = _mode;
            switch (_mode) {
            case Mode::head: readHead(); break;
            case Mode::length:
                if (_raw.size() - _at >= _length) {
                    _body = _raw.mid(_at, _length);
                    _state = State::complete;
                }
                break;
            case Mode::chunkSize: readChunkSize(); break;
            case Mode::chunkData: readChunkData(); break;
            case Mode::untilClose: break;
            }
            if (_at == before && _mode == mode) return; // waits for more bytes
        }
    }

    void readHead() {
        const qsizetype end = _raw.indexOf("\r\n\r\n", std::max<qsizetype>(0, _headSearchFrom));
        if (end < 0) {
            _headSearchFrom = std::max<qsizetype>(0, _raw.size() - 3);
            return;
        }
        const QList<QByteArray> lines = _raw.left(end).split('\n');
        const QList<QByteArray> statusLine = lines.value(0).trimmed().split(' ');
        bool ok = statusLine.value(0).startsWith("HTTP/");
        if (ok) _status = statusLine.value(1).toInt(&ok);
        if (!ok || _status < 100 || _status > 999) {
            fail(QStringLiteral("Malformed answer: no status line"));
            return;
        }
        std::optional<qint64> length;
        bool chunked = false;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon <= 0) continue;
            const QByteArray name = lines[i].left(colon).trimmed().toLower();
            const QByteArray value = lines[i].mid(colon + 1).trimmed();
            if (name == "transfer-encoding" && value.toLower().contains("chunked")) chunked = true;
            if (name != "content-length") continue;
            // Digits only: a sign, a blank or a second, different length is a malformed answer.
            if (!isAsciiDigits(value)) {
                fail(QStringLiteral("Malformed answer: Content-Length \"%1\"")
                         .arg(QString::fromLatin1(value.left(40))));
                return;
            }
            const qint64 parsed = value.size() > 18 ? kBridgeAnswerLimit + 1 : value.toLongLong();
            if (length && *length != parsed) {
                fail(QStringLiteral("Malformed answer: two different Content-Length values"));
                return;
            }
            length = parsed;
        }
        _at = end + 4;
        if (chunked) {
            _mode = Mode::chunkSize;
        } else if (length) {
            if (*length > kBridgeAnswerLimit) {
                fail(QStringLiteral("Answer too large: Content-Length %1").arg(*length));
                return;
            }
            _length = qsizetype(*length);
            _mode = Mode::length;
        } else {
            _mode = Mode::untilClose;
        }
    }

    // "1*HEXDIG [ BWS ";" extension ] CRLF"; sizes are bounded by the answer's bound.
    void readChunkSize() {
        const qsizetype lineEnd = _raw.indexOf("\r\n", _at);
        if (lineEnd < 0) return;
        const QByteArray line = _raw.mid(_at, lineEnd - _at);
        qsizetype digits = 0;
        while (digits < line.size() && isHexDigit(line[digits]))
            ++digits;
        qsizetype rest = digits;
        while (rest < line.size() && (line[rest] == ' ' || line[rest] == '\t'))
            ++rest;
        if (digits == 0 || (rest < line.size() && line[rest] != ';')) {
            fail(QStringLiteral("Malformed chunked answer: chunk size \"%1\"")
                     .arg(QString::fromLatin1(line.left(40))));
            return;
        }
        // More than 8 hex digits is beyond any bound; the leading zeros of a longer text are not.
        qsizetype first = 0;
        while (first < digits - 1 && line[first] == '0')
            ++first;
        if (digits - first > 8) {
            fail(QStringLiteral("Malformed chunked answer: chunk size \"%1\"")
                     .arg(QString::fromLatin1(line.left(40))));
            return;
        }
        bool ok = false;
        const qint64 size = line.mid(first, digits - first).toLongLong(&ok, 16);
        if (!ok || size < 0) {
            fail(QStringLiteral("Malformed chunked answer: chunk size \"%1\"")
                     .arg(QString::fromLatin1(line.left(40))));
            return;
        }
        if (_body.size() + size > kBridgeAnswerLimit) {
            fail(QStringLiteral("Answer too large: a chunk of %1 bytes").arg(size));
            return;
        }
        _at = lineEnd + 2;
        if (size == 0) {
            _state = State::complete; // trailers, if any, are not read
            return;
        }
        _length = qsizetype(size);
        _mode = Mode::chunkData;
    }

    void readChunkData() {
        if (_raw.size() - _at < _length + 2) return;
        if (_raw[_at + _length] != '\r' || _raw[_at + _length + 1] != '\n') {
            fail(QStringLiteral("Malformed chunked answer: a chunk longer than its size"));
            return;
        }
        _body += _raw.mid(_at, _length);
        _at += _length + 2;
        _mode = Mode::chunkSize;
    }

    QByteArray _raw;
    qsizetype _at = 0; // the first byte not read yet
    qsizetype _headSearchFrom = 0;
    Mode _mode = Mode::head;
    qsizetype _length = 0; // of the body (length mode) or of the current chunk
    State _state = State::reading;
    int _status = 0;
    QByteArray _body;
    QString _failure;
};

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
    QObject::connect(&socket, &QSslSocket::readyRead, &wake, &SocketWake::socketEvent);
    QObject::connect(&socket, &QSslSocket::encrypted, &wake, &SocketWake::socketEvent);
    socket.setProxy(QNetworkProxy::NoProxy);

    // What the socket holds before the answer reads it stays small whatever the peer sends.
    socket.setReadBufferSize(64 * 1024);

    QDeadlineTimer phase;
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
    BridgeAnswerReader answer;
    bool anythingArrived = false;
    while (true) {
        while (socket.bytesAvailable() > 0 && answer.state() == BridgeAnswerReader::State::reading) {
            anythingArrived = true;
            answer.feed(socket.read(64 * 1024));
            phase = QDeadlineTimer(timeouts.receive);
        }
        const bool closed = socket.state() == QAbstractSocket::UnconnectedState ||
                            socket.error() == QAbstractSocket::RemoteHostClosedError;
        if (closed && socket.bytesAvailable() == 0) answer.finish();
        if (answer.state() == BridgeAnswerReader::State::failed) co_return failed(answer.failure());
        if (answer.state() == BridgeAnswerReader::State::complete) {
            response.status = answer.status();
            response.body = answer.body();
            socket.abort();
            co_return response;
        }
        if (closed && socket.bytesAvailable() == 0)
            co_return failed(anythingArrived ? QStringLiteral("Connection closed mid-answer")
                                             : socket.errorString());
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
