#include "support/fake_thermal_printer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QTimer>
#include <algorithm>
#include <arpa/inet.h>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

namespace tpos::test {

namespace {

// What a slowly reading printer takes at a time, and how long it pauses in between.
constexpr qint64 slowReadChunk = 2048;
constexpr int slowReadPauseMs = 4;

// A listening socket on `address`:`port` (IPv4 or IPv6) whose connections start with a receive buffer
// of `receiveBufferBytes`; -1 when it cannot be made.
int smallBufferListener(const QHostAddress& address, quint16 port, int receiveBufferBytes) {
    const bool v6 = address.protocol() == QAbstractSocket::IPv6Protocol;
    const int descriptor = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (descriptor < 0) return -1;
    const int reuse = 1;
    ::setsockopt(descriptor, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    ::setsockopt(descriptor, SOL_SOCKET, SO_RCVBUF, &receiveBufferBytes, sizeof receiveBufferBytes);
    sockaddr_in local{};
    sockaddr_in6 local6{};
    if (v6) {
        local6.sin6_family = AF_INET6;
        local6.sin6_port = htons(port);
        const Q_IPV6ADDR bytes = address.toIPv6Address();
        std::copy(std::begin(bytes.c), std::end(bytes.c), local6.sin6_addr.s6_addr);
    } else {
        local.sin_family = AF_INET;
        local.sin_port = htons(port);
        local.sin_addr.s_addr = htonl(address.toIPv4Address());
    }
    const auto* bound =
        v6 ? reinterpret_cast<const sockaddr*>(&local6) : reinterpret_cast<const sockaddr*>(&local);
    if (::bind(descriptor, bound, v6 ? sizeof local6 : sizeof local) != 0 || ::listen(descriptor, 64) != 0) {
        ::close(descriptor);
        return -1;
    }
    return descriptor;
}

} // namespace

FakeThermalPrinter::FakeThermalPrinter() : FakeThermalPrinter(QHostAddress(QHostAddress::LocalHost)) {}

FakeThermalPrinter::FakeThermalPrinter(const QHostAddress& address) : FakeThermalPrinter(address, 0) {}

FakeThermalPrinter::FakeThermalPrinter(const QHostAddress& address, int receiveBufferBytes)
    : _address(address), _receiveBuffer(receiveBufferBytes) {
    _server.setMaxPendingConnections(64);
    if (!listenOn(0)) qFatal("fake printer cannot listen");
    _port = _server.serverPort();
    QObject::connect(&_server, &QTcpServer::newConnection, this, &FakeThermalPrinter::onNewConnection);
}

bool FakeThermalPrinter::listenOn(quint16 port) {
    if (_receiveBuffer <= 0) return _server.listen(_address, port);
    const int descriptor = smallBufferListener(_address, port, _receiveBuffer);
    if (descriptor < 0) return false;
    if (_server.setSocketDescriptor(descriptor)) return true;
    ::close(descriptor);
    return false;
}

FakeThermalPrinter::~FakeThermalPrinter() {
    for (QTcpSocket* socket : std::as_const(_stalled))
        socket->abort();
}

bool FakeThermalPrinter::reopen() {
    return _server.isListening() || listenOn(_port);
}

void FakeThermalPrinter::resume() {
    _mode = Mode::accept;
    const QList<QTcpSocket*> stalled = std::exchange(_stalled, {});
    for (QTcpSocket* socket : stalled) {
        socket->setReadBufferSize(0);
        serve(socket, false);
    }
}

void FakeThermalPrinter::serve(QTcpSocket* socket, bool slow) {
    auto received = std::make_shared<QByteArray>();
    if (slow) {
        // Qt's own buffer holds one chunk, so the system's fills and the sender waits for each.
        socket->setReadBufferSize(slowReadChunk);
        auto* pause = new QTimer(socket);
        QObject::connect(pause, &QTimer::timeout, socket,
                         [socket, received] { received->append(socket->read(slowReadChunk)); });
        pause->start(slowReadPauseMs);
    } else if (_hangUpAfter >= 0) {
        const qsizetype limit = _hangUpAfter;
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, received, limit] {
            received->append(socket->read(std::max<qsizetype>(0, limit - received->size())));
            if (received->size() >= limit) socket->disconnectFromHost();
        });
    } else {
        QObject::connect(socket, &QTcpSocket::readyRead, socket,
                         [socket, received] { received->append(socket->readAll()); });
    }
    QObject::connect(socket, &QTcpSocket::disconnected, this, [this, socket, received] {
        if (_hangUpAfter < 0) received->append(socket->readAll());
        _jobs.append(*received);
        socket->deleteLater();
    });
    // Whatever came before the handlers were in place.
    if (!slow) received->append(socket->readAll());
    // A connection that ended before the handlers were in place.
    if (socket->state() == QAbstractSocket::UnconnectedState) {
        _jobs.append(*received);
        socket->deleteLater();
    }
}

void FakeThermalPrinter::onNewConnection() {
    while (QTcpSocket* socket = _server.nextPendingConnection()) {
        ++_connections;
        socket->setParent(this);
        if (_mode == Mode::closeEarly || _connections == _failConnection) {
            socket->abort(); // a reset: the sender's next write fails
            socket->deleteLater();
            continue;
        }
        if (_mode == Mode::stall) {
            // Smallest buffer, never read: the sender's writes stop making progress.
            socket->setReadBufferSize(1);
            socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 1024);
            _stalled.append(socket);
            continue;
        }
        serve(socket, _mode == Mode::slowRead);
    }
}

bool FakeThermalPrinter::waitForJobs(int count, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (_jobs.size() < count && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return _jobs.size() >= count;
}

} // namespace tpos::test
