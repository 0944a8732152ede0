#include "support/fake_thermal_printer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <memory>

namespace tpos::test {

FakeThermalPrinter::FakeThermalPrinter() : FakeThermalPrinter(QHostAddress(QHostAddress::LocalHost)) {}

FakeThermalPrinter::FakeThermalPrinter(const QHostAddress& address) : _address(address) {
    _server.setMaxPendingConnections(64);
    if (!_server.listen(_address, 0)) qFatal("fake printer cannot listen");
    _port = _server.serverPort();
    QObject::connect(&_server, &QTcpServer::newConnection, this, &FakeThermalPrinter::onNewConnection);
}

FakeThermalPrinter::~FakeThermalPrinter() {
    for (QTcpSocket* socket : std::as_const(_stalled))
        socket->abort();
}

bool FakeThermalPrinter::reopen() {
    return _server.isListening() || _server.listen(_address, _port);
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
        auto received = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::readyRead, socket,
                         [socket, received] { received->append(socket->readAll()); });
        QObject::connect(socket, &QTcpSocket::disconnected, this, [this, socket, received] {
            received->append(socket->readAll());
            _jobs.append(*received);
            socket->deleteLater();
        });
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
