#pragma once

#include "shared/services/printing/rendering/thermal_receipt_rasterizer.h"

#include <QByteArray>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>
#include <qcorotask.h>

class QTcpSocket;

namespace tpos {

// Raw TCP delivery to a network thermal printer: connect, write every byte, flush, close. Nothing is
// read back; a printer that takes the bytes has printed as far as the program can know.
class TcpPrinterTransport {
public:
    static constexpr int defaultPort = 9100;

    struct Timeouts {
        std::chrono::milliseconds connect{8000};
        std::chrono::milliseconds flush{8000};
    };

    // Starts the connection a send writes to. The default connects the socket to the host and port;
    // a test puts its own in place to see where a send goes without owning that port.
    using Connector = std::function<void(QTcpSocket& socket, const QString& host, quint16 port)>;

    TcpPrinterTransport() = default;
    explicit TcpPrinterTransport(Timeouts timeouts) : _timeouts(timeouts) {}
    TcpPrinterTransport(Timeouts timeouts, Connector connector)
        : _timeouts(timeouts), _connector(std::move(connector)) {}

    // The AppException code of a failure before any byte was written (a bad address, a refused or
    // unanswered connection): the printer cannot have printed anything.
    static QString notSentCode() { return QStringLiteral("print_not_sent"); }

    // One connection carrying `bytes`. `port` none means 9100; the host is read as LanAddress reads
    // it, so a zero-padded address reaches the machine it names. Throws AppException: "TCP printer
    // host is missing.", "TCP printer port is invalid.", the address's reason, a time-out, or the
    // platform's socket error.
    QCoro::Task<void> send(QString host, std::optional<int> port, QByteArray bytes) const;

    // `copies` sends one after another, one connection each (at least one); the first failing copy
    // fails the whole (earlier copies have printed). Only the first copy carries the drawer pulse.
    QCoro::Task<void> sendCopies(QString host, std::optional<int> port, EscPosDocument document,
                                 int copies) const;

private:
    Timeouts _timeouts;
    Connector _connector;
};

} // namespace tpos
