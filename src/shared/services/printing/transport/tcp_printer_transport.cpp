#include "shared/services/printing/transport/tcp_printer_transport.h"

#include "core/errors/app_exception.h"
#include "core/utils/lan_address.h"
#include "shared/services/network/socket_delivery.h"
#include "shared/services/network/socket_wake.h"
#include "shared/services/printing/runs/print_failure.h"

#include <QDeadlineTimer>
#include <QNetworkProxy>
#include <QTcpSocket>
#include <QTimer>
#include <qcorosignal.h>
#include <qcorotimer.h>

namespace tpos {
namespace {

// The socket's failure, with the system's words as its message.
AppException socketFailure(const QTcpSocket& socket) {
    PrintFailure failure;
    switch (socket.error()) {
    case QAbstractSocket::ConnectionRefusedError: failure.code = PrintFailure::refused; break;
    case QAbstractSocket::RemoteHostClosedError: failure.code = PrintFailure::closed; break;
    case QAbstractSocket::HostNotFoundError:
    case QAbstractSocket::NetworkError: failure.code = PrintFailure::unreachable; break;
    default:
        failure.code = PrintFailure::connectionFailed;
        failure.values["detail"] = socket.errorString();
        break;
    }
    return AppException(socket.errorString(), AppExceptionType::offline, std::nullopt, std::nullopt,
                        failure.details());
}

// Nothing of the job has left the terminal: the printer cannot have printed it.
AppException notSent(const QString& message, AppExceptionType type, const PrintFailure& failure) {
    return AppException(message, type, std::nullopt, TcpPrinterTransport::notSentCode(), failure.details());
}

// The printer stopped taking the job after `taken` of its bytes: with none, nothing can have printed.
AppException stoppedTaking(qint64 taken) {
    if (taken <= 0) {
        return AppException(TcpPrinterTransport::tookNothingText(),
                            TableText{screenKey("printingPrinterTookNothing")}, AppExceptionType::timeout,
                            std::nullopt, TcpPrinterTransport::notSentCode(),
                            PrintFailure{PrintFailure::tookNothing}.details());
    }
    return AppException(TcpPrinterTransport::stoppedTakingText(),
                        TableText{screenKey("printingPrinterStoppedTaking")}, AppExceptionType::timeout,
                        std::nullopt, TcpPrinterTransport::stoppedTakingCode(),
                        PrintFailure{PrintFailure::stoppedTaking}.details());
}

// Waits until `done` holds, the socket fails or the deadline passes.
QCoro::Task<void> waitUntil(QTcpSocket& socket, SocketWake& wake, QDeadlineTimer deadline,
                            std::function<bool()> done, QString timeoutMessage, const char* timeoutCode) {
    while (!done()) {
        if (socket.error() != QAbstractSocket::UnknownSocketError) throw socketFailure(socket);
        if (socket.state() == QAbstractSocket::UnconnectedState) throw socketFailure(socket);
        const qint64 remaining = deadline.remainingTime();
        if (remaining <= 0) {
            throw AppException(timeoutMessage, AppExceptionType::timeout, std::nullopt, std::nullopt,
                               PrintFailure{QString::fromLatin1(timeoutCode)}.details());
        }
        wake.armFor(remaining);
        co_await qCoro(&wake, &SocketWake::woken);
    }
}

} // namespace

AppException TcpPrinterTransport::asNotSent(const std::exception& error) {
    const auto* app = dynamic_cast<const AppException*>(&error);
    return notSent(app ? app->message() : QString::fromUtf8(error.what()),
                   app ? app->type() : AppExceptionType::unknown, PrintFailure::of(error));
}

QCoro::Task<void> TcpPrinterTransport::send(QString host, std::optional<int> port, QByteArray bytes,
                                            Handover handover) const {
    host = host.trimmed();
    if (host.isEmpty()) {
        throw notSent(QStringLiteral("TCP printer host is missing."), AppExceptionType::validation,
                      PrintFailure{PrintFailure::hostMissing});
    }
    const int portNumber = port.value_or(defaultPort);
    if (portNumber < 1 || portNumber > 65535) {
        throw notSent(QStringLiteral("TCP printer port is invalid."), AppExceptionType::validation,
                      PrintFailure{PrintFailure::portInvalid});
    }
    const LanAddress::HostReading address = LanAddress::readHost(host);
    if (!address.ok()) {
        // What stands in brackets and is no IPv6 address ("[010.0.0.1]", kept by an older dialog) is
        // an address that cannot be used: never handed to the system, which would read it its own way.
        const bool notIpv6 = address.is(LanAddress::bracketsHoldIpv6) || address.is(LanAddress::ipv6Invalid);
        PrintFailure refusal{QString::fromLatin1(notIpv6 ? PrintFailure::addressInvalid : address.problem)};
        refusal.values["host"] = host;
        throw AppException(*address.reason, AppExceptionType::validation, std::nullopt, notSentCode(),
                           refusal.details());
    }

    // Closed after the socket: the connection ends when both handles are gone.
    SocketDelivery::Hold hold;
    // What the program has handed to the system. Counted here because the socket forgets what it
    // still held once the peer hangs up.
    qint64 handed = 0;
    QTcpSocket socket;
    SocketWake wake(socket); // declared after the socket: it goes first
    QObject::connect(&socket, &QTcpSocket::channelBytesWritten, &socket,
                     [&handed, &handover](int, qint64 count) {
                         const bool first = handed == 0 && count > 0;
                         handed += count;
                         if (first && handover.firstByteOut) handover.firstByteOut();
                     });
    // Raw printer traffic stays on the shop's network whatever proxy the system names.
    socket.setProxy(QNetworkProxy::NoProxy);

    try {
        if (_connector) {
            _connector(socket, LanAddress::socketHost(address.host), quint16(portNumber));
        } else {
            socket.connectToHost(LanAddress::socketHost(address.host), quint16(portNumber),
                                 QIODevice::WriteOnly);
        }
        try {
            co_await waitUntil(
                socket, wake, QDeadlineTimer(_timeouts.connect),
                [&socket] { return socket.state() == QAbstractSocket::ConnectedState; },
                QStringLiteral("Connecting to the printer timed out."), PrintFailure::connectTimedOut);
        } catch (const AppException& error) {
            // Refused, unreachable or no answer: no connection, so not one byte was written.
            throw asNotSent(error);
        }

        if (handover.beforeFirstByte) {
            try {
                co_await handover.beforeFirstByte();
            } catch (const std::exception& error) {
                // Not one byte was written.
                throw asNotSent(error);
            }
        }
        hold.hold(socket.socketDescriptor());
        try {
            // Handed to the system at once, not on a later turn of the event loop: the caller has
            // just recorded that the job may have left, and a stop from here on must find as little
            // as possible still in this process. What the system does not take now follows as it
            // makes room.
            if (socket.write(bytes) != bytes.size()) throw socketFailure(socket);
            socket.flush();
            co_await waitUntilTaken(socket, wake, hold, bytes.size(), handed);
        } catch (const AppException& error) {
            // The printer hung up (or the connection failed) before the system took a byte of the
            // job, as it may while the caller records it: nothing can have reached the printer.
            if (handed == 0 && error.code() != notSentCode()) throw asNotSent(error);
            throw;
        }
    } catch (...) {
        // Given up: what the system still holds for the printer is dropped, not delivered later.
        SocketDelivery::resetOnClose(hold.descriptor() >= 0 ? hold.descriptor() : socket.socketDescriptor());
        socket.abort();
        hold.close();
        throw;
    }
    socket.disconnectFromHost();
    if (socket.state() != QAbstractSocket::UnconnectedState) socket.abort();
}

std::optional<qint64> TcpPrinterTransport::unacknowledged(const QTcpSocket& socket,
                                                          const SocketDelivery::Hold& hold) const {
    if (_unacknowledged) return _unacknowledged(socket);
    return SocketDelivery::unacknowledgedBytes(hold.descriptor() >= 0 ? hold.descriptor()
                                                                      : socket.socketDescriptor());
}

QCoro::Task<void> TcpPrinterTransport::waitUntilTaken(QTcpSocket& socket, SocketWake& wake,
                                                      const SocketDelivery::Hold& hold, qint64 total,
                                                      const qint64& handed) const {
    // Bytes the printer has not taken yet: those the program has not handed to the system and those
    // the system holds unacknowledged. The printer keeps its time while it takes more.
    qint64 outstanding = total;
    QDeadlineTimer deadline(_timeouts.flush);
    for (;;) {
        // A printer may hang up once it has the whole job (some print servers end every job so):
        // that is a print when it acknowledged every byte, which the hold still tells after the
        // socket closed its own handle. Bytes the program still held can no longer go, and a reset
        // or any other error before the last byte was taken is a failure, not a print.
        const bool hungUp = socket.error() == QAbstractSocket::RemoteHostClosedError;
        if (hungUp ? total - handed > 0 || hold.failed()
                   : socket.error() != QAbstractSocket::UnknownSocketError ||
                         socket.state() == QAbstractSocket::UnconnectedState)
            throw socketFailure(socket);
        const qint64 now = total - handed + unacknowledged(socket, hold).value_or(0);
        if (now <= 0) co_return;
        if (now < outstanding) {
            outstanding = now;
            deadline = QDeadlineTimer(_timeouts.flush);
        }
        const qint64 remaining = deadline.remainingTime();
        if (remaining <= 0) throw stoppedTaking(total - outstanding);
        // Acknowledgements raise no signal: they are looked at again after a short while.
        wake.armFor(std::min<qint64>(remaining, ackPollInterval.count()));
        co_await qCoro(&wake, &SocketWake::woken);
    }
}

QCoro::Task<void> TcpPrinterTransport::sendCopies(QString host, std::optional<int> port,
                                                  EscPosDocument document, int copies) const {
    const int count = std::max(1, copies);
    for (int copy = 0; copy < count; ++copy) {
        co_await send(host, port, document.bytesForCopy(copy));
    }
}

} // namespace tpos
