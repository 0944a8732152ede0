#include "shared/services/printing/transport/tcp_printer_transport.h"

#include "core/errors/app_exception.h"
#include "core/utils/lan_address.h"
#include "shared/services/network/socket_wake.h"

#include <QDeadlineTimer>
#include <QNetworkProxy>
#include <QTcpSocket>
#include <QTimer>
#include <qcorosignal.h>
#include <qcorotimer.h>

namespace tpos {
namespace {

AppException socketFailure(const QTcpSocket& socket) {
    return AppException(socket.errorString(), AppExceptionType::offline);
}

// Nothing of the job has left the terminal: the printer cannot have printed it.
AppException notSent(const QString& message, AppExceptionType type) {
    return AppException(message, type, std::nullopt, TcpPrinterTransport::notSentCode());
}

// Waits until `done` holds, the socket fails or the deadline passes.
QCoro::Task<void> waitUntil(QTcpSocket& socket, SocketWake& wake, QDeadlineTimer deadline,
                            std::function<bool()> done, QString timeoutMessage) {
    while (!done()) {
        if (socket.error() != QAbstractSocket::UnknownSocketError) throw socketFailure(socket);
        if (socket.state() == QAbstractSocket::UnconnectedState) throw socketFailure(socket);
        const qint64 remaining = deadline.remainingTime();
        if (remaining <= 0) throw AppException(timeoutMessage, AppExceptionType::timeout);
        wake.armFor(remaining);
        co_await qCoro(&wake, &SocketWake::woken);
    }
}

} // namespace

QCoro::Task<void> TcpPrinterTransport::send(QString host, std::optional<int> port, QByteArray bytes) const {
    host = host.trimmed();
    if (host.isEmpty())
        throw notSent(QStringLiteral("TCP printer host is missing."), AppExceptionType::validation);
    const int portNumber = port.value_or(defaultPort);
    if (portNumber < 1 || portNumber > 65535)
        throw notSent(QStringLiteral("TCP printer port is invalid."), AppExceptionType::validation);
    const LanAddress::HostReading address = LanAddress::readHost(host);
    if (!address.ok())
        throw AppException(*address.reason, AppExceptionType::validation, std::nullopt, notSentCode());

    QTcpSocket socket;
    SocketWake wake(socket); // declared after the socket: it goes first
    // Raw printer traffic stays on the shop's network whatever proxy the system names.
    socket.setProxy(QNetworkProxy::NoProxy);

    try {
        if (_connector) {
            _connector(socket, address.host, quint16(portNumber));
        } else {
            socket.connectToHost(address.host, quint16(portNumber), QIODevice::WriteOnly);
        }
        try {
            co_await waitUntil(
                socket, wake, QDeadlineTimer(_timeouts.connect),
                [&socket] { return socket.state() == QAbstractSocket::ConnectedState; },
                QStringLiteral("Connecting to the printer timed out."));
        } catch (const AppException& error) {
            // Refused, unreachable or no answer: no connection, so not one byte was written.
            throw notSent(error.message(), error.type());
        }

        if (socket.write(bytes) != bytes.size()) throw socketFailure(socket);
        co_await waitUntil(
            socket, wake, QDeadlineTimer(_timeouts.flush), [&socket] { return socket.bytesToWrite() == 0; },
            QStringLiteral("Sending to the printer timed out."));
        // A peer that hung up while the last bytes were handed over is a failure, not a print.
        if (socket.error() != QAbstractSocket::UnknownSocketError) throw socketFailure(socket);
    } catch (...) {
        socket.abort();
        throw;
    }
    socket.disconnectFromHost();
    if (socket.state() != QAbstractSocket::UnconnectedState) socket.abort();
}

QCoro::Task<void> TcpPrinterTransport::sendCopies(QString host, std::optional<int> port,
                                                  EscPosDocument document, int copies) const {
    const int count = std::max(1, copies);
    for (int copy = 0; copy < count; ++copy) {
        co_await send(host, port, document.bytesForCopy(copy));
    }
}

} // namespace tpos
