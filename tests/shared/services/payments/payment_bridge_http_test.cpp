#include "shared/services/payments/payment_bridge_http.h"

#include "support/async_test.h"
#include "support/raw_http_responder.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>

using namespace tpos;
using namespace std::chrono_literals;

namespace {

PaymentBridgeRequest bridgeHealthRequest(quint16 port) {
    PaymentBridgeRequest request;
    request.method = "GET";
    request.url = QUrl(QStringLiteral("http://127.0.0.1:%1/v1/health").arg(port));
    return request;
}

PaymentBridgeTimeouts bridgeTestTimeouts() {
    PaymentBridgeTimeouts timeouts;
    timeouts.receive = 5000ms;
    return timeouts;
}

// A bridge that, once asked, sends `head` and then `unit` again and again while the caller keeps the
// connection, up to `cap` bytes; it never finishes the answer on its own.
class BridgeFloodServer : public QTcpServer {
public:
    BridgeFloodServer(QByteArray head, QByteArray unit, qint64 cap)
        : _head(std::move(head)), _unit(std::move(unit)), _cap(cap) {
        listen(QHostAddress::LocalHost, 0);
    }
    qint64 sent = 0;
    bool peerClosed = false;

protected:
    void incomingConnection(qintptr descriptor) override {
        auto* socket = new QTcpSocket(this);
        socket->setSocketDescriptor(descriptor);
        auto pump = [this, socket] {
            if (peerClosed || socket->bytesToWrite() > 256 * 1024) return;
            while (sent < _cap && socket->bytesToWrite() < 512 * 1024) {
                const QByteArray& next = sent == 0 ? _head : _unit;
                socket->write(next);
                sent += next.size();
            }
        };
        connect(socket, &QTcpSocket::readyRead, socket, [socket, pump] {
            socket->readAll();
            pump();
        });
        connect(socket, &QTcpSocket::bytesWritten, socket, pump);
        connect(socket, &QTcpSocket::disconnected, socket, [this, socket] {
            peerClosed = true;
            socket->deleteLater();
        });
    }

private:
    QByteArray _head;
    QByteArray _unit;
    qint64 _cap;
};

} // namespace

TEST(PaymentBridgeHttp, ChunkedAnswersAreReadStrictly) {
    struct Case {
        const char* why;
        QByteArray chunks;              // the body after the head
        std::optional<QByteArray> body; // none: the answer is refused
    };
    const std::vector<Case> cases = {
        {"two chunks", "3\r\n{\"a\r\n5\r\n\":1}\n\r\n0\r\n\r\n", QByteArray("{\"a\":1}\n")},
        {"upper-case hex, an extension, trailers", "A;name=x\r\n0123456789\r\n0\r\nX-T: 1\r\n\r\n",
         QByteArray("0123456789")},
        {"negative size", "-6\r\nabcdef\r\n0\r\n\r\n", std::nullopt},
        {"signed size", "+6\r\nabcdef\r\n0\r\n\r\n", std::nullopt},
        {"hex prefix", "0x6\r\nabcdef\r\n0\r\n\r\n", std::nullopt},
        {"no digits", "\r\nabcdef\r\n0\r\n\r\n", std::nullopt},
        {"not hex", "zz\r\nabcdef\r\n0\r\n\r\n", std::nullopt},
        {"size beyond 64 bits", "1FFFFFFFFFFFFFFFF\r\nabc\r\n0\r\n\r\n", std::nullopt},
        {"size beyond any bridge answer", "7FFFFFFFFFFFFFFF\r\nabc\r\n0\r\n\r\n", std::nullopt},
        {"data longer than its size", "2\r\nabc\r\n0\r\n\r\n", std::nullopt},
    };
    QByteArray chunks;
    RawHttpResponder bridge([&chunks](const QString&) {
        return QByteArray(
                   "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n"
                   "Connection: close\r\n\r\n") +
               chunks;
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        chunks = c.chunks;
        const PaymentBridgeResponse response =
            await(sendPaymentBridgeRequest(bridgeHealthRequest(bridge.port()), bridgeTestTimeouts()));
        if (c.body) {
            EXPECT_EQ(response.status, 200);
            EXPECT_EQ(response.body, *c.body);
            EXPECT_TRUE(response.error.isEmpty()) << response.error.toStdString();
            continue;
        }
        EXPECT_FALSE(response.status) << "a malformed answer is no answer";
        EXPECT_TRUE(response.error.contains(QLatin1String("Malformed"))) << response.error.toStdString();
        EXPECT_FALSE(response.limitReached);
    }
}

TEST(PaymentBridgeHttp, ContentLengthIsReadStrictly) {
    QByteArray length;
    RawHttpResponder bridge([&length](const QString&) {
        return "HTTP/1.1 200 OK\r\nContent-Length: " + length +
               "\r\nConnection: close\r\n\r\n{\"status\":\"ok\"}";
    });
    for (const QByteArray& bad : {QByteArray("-5"), QByteArray("5x"), QByteArray("+15"), QByteArray("")}) {
        SCOPED_TRACE(bad.toStdString());
        length = bad;
        const PaymentBridgeResponse response =
            await(sendPaymentBridgeRequest(bridgeHealthRequest(bridge.port()), bridgeTestTimeouts()));
        EXPECT_FALSE(response.status);
        EXPECT_TRUE(response.error.contains(QLatin1String("Malformed"))) << response.error.toStdString();
    }
    length = "15";
    const PaymentBridgeResponse good =
        await(sendPaymentBridgeRequest(bridgeHealthRequest(bridge.port()), bridgeTestTimeouts()));
    EXPECT_EQ(good.status, 200);
    EXPECT_EQ(good.body, "{\"status\":\"ok\"}");
}

// A bridge that never stops sending is cut off at the bound of an answer, with a clear reason,
// long before it has sent much more; the receive time-out, restarted by every byte, would never end it.
TEST(PaymentBridgeHttp, EndlessAnswersStopAtTheBound) {
    struct Case {
        const char* why;
        QByteArray head;
        QByteArray unit;
    };
    const QByteArray chunkOf4k = "1000\r\n" + QByteArray(4096, 'x') + "\r\n";
    const std::vector<Case> cases = {
        {"endless chunks", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n", chunkOf4k},
        {"endless header lines", "HTTP/1.1 200 OK\r\n", "X-Padding: " + QByteArray(4000, 'p') + "\r\n"},
        {"endless body without a length", "HTTP/1.1 200 OK\r\n\r\n", QByteArray(4096, 'y')},
    };
    const qint64 floodCap = 48ll * 1024 * 1024;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        BridgeFloodServer bridge(c.head, c.unit, floodCap);
        const PaymentBridgeResponse response =
            await(sendPaymentBridgeRequest(bridgeHealthRequest(bridge.serverPort()), bridgeTestTimeouts()));
        EXPECT_FALSE(response.status);
        EXPECT_TRUE(response.error.contains(QLatin1String("too large"))) << response.error.toStdString();
        EXPECT_LT(bridge.sent, floodCap / 4) << "the till stopped reading at its bound";
    }
}

TEST(PaymentBridgeHttp, AnAnnouncedLengthBeyondTheBoundIsRefusedAtOnce) {
    RawHttpResponder bridge(
        [](const QString&) { return QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 9000000000\r\n\r\n{}"); });
    PaymentBridgeTimeouts timeouts = bridgeTestTimeouts();
    timeouts.receive = 120000ms; // the refusal must not wait for the time-out
    const PaymentBridgeResponse response =
        await(sendPaymentBridgeRequest(bridgeHealthRequest(bridge.port()), timeouts));
    EXPECT_FALSE(response.status);
    EXPECT_TRUE(response.error.contains(QLatin1String("too large"))) << response.error.toStdString();
}
