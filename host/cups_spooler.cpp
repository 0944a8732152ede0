#include "cups_spooler.h"

#include <cups/cups.h>

#include <cerrno>
#include <cstring>

namespace {
const char documentName[] = "Tarvelo POS receipt";

QString lastCupsError() {
    const char* text = cupsLastErrorString();
    return text && *text ? QString::fromUtf8(text) : QStringLiteral("CUPS error");
}

// One connection to the spooler for one call.
class Connection {
public:
    Connection() {
        // The server name first: reading it settles the port that goes with it.
        const char* server = cupsServer();
        _http = httpConnect2(server, ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 30000, nullptr);
        if (!_http) {
            throw SpoolerError(QStringLiteral("Unable to reach the print spooler: ") +
                               QString::fromLocal8Bit(std::strerror(errno)));
        }
    }
    ~Connection() { httpClose(_http); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    http_t* get() const { return _http; }

private:
    http_t* _http = nullptr;
};

// The spooler's queues; instances (saved option sets of a queue) are left out.
class Destinations {
public:
    explicit Destinations(http_t* http) {
        _count = cupsGetDests2(http, &_dests);
        // A spooler without queues answers "not found".
        if (_count == 0 && cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE &&
            cupsLastError() != IPP_STATUS_ERROR_NOT_FOUND) {
            throw SpoolerError(QStringLiteral("Unable to list printers: ") + lastCupsError());
        }
    }
    ~Destinations() { cupsFreeDests(_count, _dests); }
    Destinations(const Destinations&) = delete;
    Destinations& operator=(const Destinations&) = delete;
    const cups_dest_t* begin() const { return _dests; }
    const cups_dest_t* end() const { return _dests + _count; }

private:
    cups_dest_t* _dests = nullptr;
    int _count = 0;
};

QString option(const cups_dest_t& dest, const char* name) {
    return QString::fromUtf8(cupsGetOption(name, dest.num_options, dest.options));
}
} // namespace

std::vector<InstalledPrinter> CupsSpooler::listPrinters() {
    Connection connection;
    std::vector<InstalledPrinter> printers;
    for (const cups_dest_t& dest : Destinations(connection.get())) {
        if (dest.instance || !dest.name || !*dest.name) continue;
        printers.push_back({QString::fromUtf8(dest.name), option(dest, "device-uri"), dest.is_default != 0});
    }
    return printers;
}

CupsSpooler::ListedQueue CupsSpooler::findQueue(http_t* http, const QString& name) {
    const QByteArray wanted = name.toUtf8();
    for (const cups_dest_t& dest : Destinations(http)) {
        if (dest.instance || !dest.name || wanted != dest.name) continue;
        return {dest.name, option(dest, "printer-is-accepting-jobs") != QLatin1String("false")};
    }
    throw SpoolerError(QStringLiteral("Unable to open printer: no printer named \"") + name +
                       QStringLiteral("\" is installed."));
}

void CupsSpooler::probePrinter(const QString& name) {
    Connection connection;
    if (!findQueue(connection.get(), name).accepting) {
        throw SpoolerError(QStringLiteral("Printer \"") + name + QStringLiteral("\" is not accepting jobs."));
    }
}

qint64 CupsSpooler::writeDocument(http_t* http, const QByteArray& bytes) {
    return cupsWriteRequestData(http, bytes.constData(), static_cast<size_t>(bytes.size())) ==
                   HTTP_STATUS_CONTINUE
               ? bytes.size()
               : -1;
}

void CupsSpooler::sendRawJob(const QString& name, const QByteArray& bytes) {
    std::string queue;
    int jobId = 0;
    QString failure;
    {
        Connection connection;
        queue = findQueue(connection.get(), name).name;
        jobId = cupsCreateJob(connection.get(), queue.c_str(), documentName, 0, nullptr);
        if (jobId <= 0) throw SpoolerError(QStringLiteral("Unable to start print job: ") + lastCupsError());
        if (cupsStartDocument(connection.get(), queue.c_str(), jobId, documentName, CUPS_FORMAT_RAW, 1) !=
            HTTP_STATUS_CONTINUE) {
            failure = QStringLiteral("Unable to start print job: ") + lastCupsError();
        } else if (const qint64 written = writeDocument(connection.get(), bytes); written != bytes.size()) {
            failure = QStringLiteral("Printer did not accept the full job: %1 of %2 bytes were written.")
                          .arg(qMax<qint64>(written, 0))
                          .arg(bytes.size());
        } else if (cupsFinishDocument(connection.get(), queue.c_str()) > IPP_STATUS_OK_EVENTS_COMPLETE) {
            failure = QStringLiteral("Printer did not accept the full job: ") + lastCupsError();
        } else {
            return;
        }
        // Leaving the block closes the connection, which abandons the unfinished document.
    }
    // A part of a raster would print as garbage and could spoil the next receipt: the job goes.
    try {
        Connection connection;
        cupsCancelJob2(connection.get(), queue.c_str(), jobId, 0);
    } catch (const SpoolerError&) {
        // The spooler is gone; the unfinished job cannot print either.
    }
    throw SpoolerError(failure);
}

std::unique_ptr<RawPrinterSpooler> createSystemSpooler() {
    return std::make_unique<CupsSpooler>();
}
