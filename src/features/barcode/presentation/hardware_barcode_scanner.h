#pragma once

#include "features/barcode/application/barcode_scan_buffer.h"

#include <qcorotask.h>

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

namespace tpos {

// Listens to the key presses that reach a selling screen while no text field has the focus,
// collects a scanner's fast bursts and hands each finished code to the screen. Keys without a
// character (F4, F6, F8, arrows) pass on to the screen's shortcuts; characters are taken.
//
// Paused while a text field has the focus (typing goes to the field), while a modal window or
// popup is up, while the overlay layer over the screen shows a dialog, sheet, drawer or full-screen
// page (`OverlayHost::isModalOpen`), and while `pausedWhen` says so (the screen's own reasons).
// While a code's callback runs, every key press is ignored and lost.
class HardwareBarcodeScanner : public QObject {
    Q_OBJECT
public:
    using ScanCallback = std::function<QCoro::Task<>(QString code)>;

    // `screen` is the wrapped selling screen; it takes the focus now (and after every code) when
    // `focusTarget` is none, else `focusTarget` does.
    HardwareBarcodeScanner(QWidget* screen, ScanCallback onScan,
                           std::shared_ptr<const Clock> clock = std::make_shared<SystemClock>(),
                           QWidget* focusTarget = nullptr);
    ~HardwareBarcodeScanner() override;

    // An extra pause on top of the overlay layer's: the layer's modal panels pause the scanner anyway.
    void setPausedWhen(std::function<bool()> paused) { _pausedWhen = std::move(paused); }
    bool busy() const { return _busy; }
    const BarcodeScanBuffer& buffer() const { return _buffer; }

    // True when the application's focus is in an editable text field or inside one.
    static bool isTextInputFocused();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool reachesScreen(QObject* receiver) const;
    QCoro::Task<> deliver(QString code);
    void refocus();

    QPointer<QWidget> _screen;
    QPointer<QWidget> _focusTarget;
    ScanCallback _onScan;
    BarcodeScanBuffer _buffer;
    std::function<bool()> _pausedWhen;
    bool _busy = false;
    // Shared with a running callback, which may outlive the scanner.
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

} // namespace tpos
