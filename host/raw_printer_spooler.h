#pragma once

#include <QByteArray>
#include <QString>
#include <memory>
#include <stdexcept>
#include <vector>

// A printer as the system's print spooler lists it.
struct InstalledPrinter {
    QString name;
    QString port; // where the spooler sends the printer's jobs (a port name, a device address)
    bool isDefault = false;
};

// A spooler operation failed; the text says what and why, in English.
class SpoolerError : public std::runtime_error {
public:
    explicit SpoolerError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// The system's print spooler as the raw-printer channel uses it. Every operation runs on the one
// spooler thread, opens what it needs and closes it again: no state survives a call. A printer is
// addressed by name, and a name is only ever used when it is on the spooler's own list.
class RawPrinterSpooler {
public:
    virtual ~RawPrinterSpooler() = default;

    // The word put in each printer's details as "source".
    virtual QString source() const = 0;
    // The installed printers, in the spooler's order.
    virtual std::vector<InstalledPrinter> listPrinters() = 0;
    // Checks that the named printer is installed and can be reached.
    virtual void probePrinter(const QString& name) = 0;
    // Prints the bytes unchanged as one raw document; after a failure nothing of it is left queued.
    virtual void sendRawJob(const QString& name, const QByteArray& bytes) = 0;
};

// The spooler of the system the program runs on (CUPS, or the Windows spooler).
std::unique_ptr<RawPrinterSpooler> createSystemSpooler();
