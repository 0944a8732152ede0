#pragma once

#include "host_messenger.h"
#include "printer_method_channel.h"

#include <QLibrary>
#include <QMainWindow>
#include <QRect>
#include <QStringList>
#include <memory>

// The host's main window: it loads the application module, opens the raw-printer channel on the
// system spooler and hands both the window and the channel's messenger to the module.
class HostWindow : public QMainWindow {
    Q_OBJECT
public:
    // Where the window opens: 1280 x 720 logical pixels at (10, 10).
    static constexpr QRect preferredGeometry{10, 10, 1280, 720};

    // `spooler` serves the printer channel; without one the system's spooler does.
    explicit HostWindow(std::unique_ptr<RawPrinterSpooler> spooler = {});
    // The channel goes before the view the module put in the window.
    ~HostWindow() override;

    // Loads "data/app.so" beside the program and runs its entry point. Returns false, with the
    // reason in `error`, when the module cannot be loaded or its start-up failed.
    bool startModule(const QStringList& arguments, QString* error);

    HostMessenger& messenger() { return _messenger; }
    // Stops serving printer calls (idempotent); later calls are answered "not implemented".
    void releasePrinterChannel();

    // The preferred rectangle moved and, where it must, shrunk to lie inside `available`.
    static QRect fitToScreen(const QRect& preferred, const QRect& available);

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QLibrary _module;
    HostMessenger _messenger;
    std::unique_ptr<PrinterMethodChannel> _printerChannel;
    bool _fittedAfterShow = false;
};
