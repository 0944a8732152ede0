#pragma once

#include "core/errors/app_exception.h"
#include "shared/services/printing/rendering/thermal_receipt_rasterizer.h"

#include <QByteArray>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>
#include <qcorotask.h>

class QTcpSocket;

namespace tpos {

class SocketWake;
namespace SocketDelivery {
class Hold;
}

// Raw TCP delivery to a network thermal printer: connect, write every byte, wait until the printer
// has acknowledged every one of them, close. Nothing is read back: a job the printer's side has
// taken whole has printed as far as the program can know. Bytes the system still holds for a
// printer that stopped reading (out of paper, cover open, a full buffer, switched off) are not a
// print: the send fails, and its connection is reset, so they never reach the printer later. A
// printer that hangs up after acknowledging every byte has printed the job.
class TcpPrinterTransport {
public:
    static constexpr int defaultPort = 9100;

    struct Timeouts {
        std::chrono::milliseconds connect{8000};
        // The longest the printer may go without taking more of the job: a slow printer that keeps
        // reading finishes a long document, one that stopped fails this long after its last byte.
        std::chrono::milliseconds flush{8000};
    };
    // How often the printer's acknowledgements are looked at while the job is under way.
    static constexpr std::chrono::milliseconds ackPollInterval{20};

    // Starts the connection a send writes to. The default connects the socket to the host and port;
    // a test puts its own in place to see where a send goes without owning that port.
    using Connector = std::function<void(QTcpSocket& socket, const QString& host, quint16 port)>;
    // The bytes written into the socket that the printer has not acknowledged; none where the system
    // does not tell (then a send ends once the program's own buffer is empty). The default asks the
    // system (SocketDelivery); a test puts its own in place to play a printer that took nothing.
    using Unacknowledged = std::function<std::optional<qint64>(const QTcpSocket& socket)>;

    // What a send does for its caller on its way; both optional.
    struct Handover {
        // Awaited once the connection is open, before the first byte is written to it: what must be
        // on record before any of the job can reach the printer. A throw ends the send with nothing
        // sent. As soon as it ends, the job is handed to the system, before the event loop runs
        // again, so a stop after the record finds the job with the system, not in this process.
        std::function<QCoro::Task<void>()> beforeFirstByte;
        // Told once the system has taken the first bytes of the job for the printer.
        std::function<void()> firstByteOut;
    };

    TcpPrinterTransport() = default;
    explicit TcpPrinterTransport(Timeouts timeouts) : _timeouts(timeouts) {}
    TcpPrinterTransport(Timeouts timeouts, Connector connector, Unacknowledged unacknowledged = {})
        : _timeouts(timeouts), _connector(std::move(connector)), _unacknowledged(std::move(unacknowledged)) {}

    // The AppException code of a failure before any byte reached the printer (a bad address, a
    // refused or unanswered connection, a connection that ended before the system took a byte of
    // the job, a printer that took none of it): the printer cannot have printed anything.
    static QString notSentCode() { return QStringLiteral("print_not_sent"); }
    // `error` as a failure known to have sent nothing (with notSentCode): its words, type and
    // PrintFailure kept.
    static AppException asNotSent(const std::exception& error);
    // The code of a failure after the printer took part of the job and then stopped taking it: it
    // may have printed that part, and it takes nothing more for now.
    static QString stoppedTakingCode() { return QStringLiteral("print_printer_stopped"); }
    // The failures of a printer that took the connection and then stopped taking the job: it took
    // none of it (with notSentCode), or only a part (with stoppedTakingCode).
    static QString tookNothingText() { return QStringLiteral("The printer took none of the job."); }
    static QString stoppedTakingText() {
        return QStringLiteral("The printer stopped taking the job before its end.");
    }

    // One connection carrying `bytes`; it ends once the printer has acknowledged them all. `port`
    // none means 9100; the host is read as LanAddress reads it, so a zero-padded address reaches the
    // machine it names, and an IPv6 literal with or without its brackets. Throws AppException: "TCP printer
    // host is missing.", "TCP printer port is invalid.", the address's reason, a time-out, a printer that
    // stopped taking the job, or the platform's socket error.
    QCoro::Task<void> send(QString host, std::optional<int> port, QByteArray bytes,
                           Handover handover = {}) const;

    // `copies` sends one after another, one connection each (at least one); the first failing copy
    // fails the whole (earlier copies have printed). Only the first copy carries the drawer pulse.
    QCoro::Task<void> sendCopies(QString host, std::optional<int> port, EscPosDocument document,
                                 int copies) const;

private:
    std::optional<qint64> unacknowledged(const QTcpSocket& socket, const SocketDelivery::Hold& hold) const;
    // Waits until the printer has acknowledged all `total` bytes written to the socket, of which the
    // program has handed `handed` to the system so far.
    QCoro::Task<void> waitUntilTaken(QTcpSocket& socket, SocketWake& wake, const SocketDelivery::Hold& hold,
                                     qint64 total, const qint64& handed) const;

    Timeouts _timeouts;
    Connector _connector;
    Unacknowledged _unacknowledged;
};

} // namespace tpos
