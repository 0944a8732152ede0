#pragma once

#include "raw_printer_spooler.h"

#include <QMutex>
#include <QObject>
#include <QThread>
#include <QVariant>
#include <atomic>
#include <functional>
#include <map>
#include <memory>

class HostMessenger;

// The raw-printer channel "net.tarvelo.pos/printer": "discoverPrinters", "probePrinter" and
// "sendEscPos" on the system spooler. Arguments are checked on the window thread; spooler work runs
// on one worker thread, one call after the other, so a slow spooler never holds the window. Every
// call gets exactly one reply; every failure is the error "PRINTER_OPERATION_FAILED" with its text.
class PrinterMethodChannel : public QObject {
public:
    static inline const QString channelName = QStringLiteral("net.tarvelo.pos/printer");
    static inline const QString errorCode = QStringLiteral("PRINTER_OPERATION_FAILED");
    using Reply = std::function<void(const QByteArray& reply)>;

    PrinterMethodChannel(HostMessenger& messenger, std::unique_ptr<RawPrinterSpooler> spooler);
    // Stops serving, lets the spooler call in progress finish and answers it; calls not yet started
    // are answered with a failure.
    ~PrinterMethodChannel() override;

    // One encoded call; `reply` receives the encoded answer later, on this object's thread.
    void handlePrinterMethodCall(const QByteArray& message, Reply reply);

    // The printer map the module receives for one installed printer.
    static QVariantMap printerMap(const InstalledPrinter& printer, const QString& source);

private:
    using Work = std::function<QVariant(RawPrinterSpooler&)>;
    void runOnSpooler(Work work, Reply reply);
    void deliverFinished();

    HostMessenger& _messenger;
    std::unique_ptr<RawPrinterSpooler> _spooler;
    QThread _worker;
    std::unique_ptr<QObject> _workerContext;
    std::atomic<bool> _closing{false};
    quint64 _nextCall = 0;
    std::map<quint64, Reply> _waiting; // window thread only
    QMutex _finishedMutex;
    std::vector<std::pair<quint64, QByteArray>> _finished; // answers from the worker, not yet delivered
};
