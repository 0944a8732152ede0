#pragma once

#include "raw_printer_spooler.h"

#include <string>

typedef struct _http_s http_t;

// The CUPS spooler through libcups: its queue list for discovery, a request to the queue for the
// probe, and one raw job for a send. libcups keeps its server setting per thread; every call here
// connects to the server that libcups names (its configuration, or CUPS_SERVER) and closes again.
class CupsSpooler : public RawPrinterSpooler {
public:
    QString source() const override { return QStringLiteral("cups"); }
    std::vector<InstalledPrinter> listPrinters() override;
    void probePrinter(const QString& name) override;
    void sendRawJob(const QString& name, const QByteArray& bytes) override;

protected:
    // Writes the whole document in one request write; returns how many bytes the spooler took
    // (the length, or less when the write failed).
    virtual qint64 writeDocument(http_t* http, const QByteArray& bytes);

private:
    struct ListedQueue {
        std::string name; // the spooler's own spelling, the only one ever passed back to it
        bool accepting = true;
    };
    ListedQueue findQueue(http_t* http, const QString& name);
};
