#pragma once

#include <QObject>
#include <QTimer>

namespace tpos {

// A public signal to co_await (`qCoro(&wake, &WakeSignal::woken)`), fired by `wake()` or when the
// armed time is up. Awaiting Qt's own private signals (QTimer::timeout) trips UBSan inside Qt's
// signal plumbing, so waits go through this instead.
class WakeSignal : public QObject {
    Q_OBJECT
public:
    WakeSignal() {
        _timer.setSingleShot(true);
        connect(&_timer, &QTimer::timeout, this, &WakeSignal::woken);
    }
    void armFor(int milliseconds) { _timer.start(milliseconds); }
    void wake() { Q_EMIT woken(); }
    // Whether the armed time is still running; a stop leaves the wait to be woken otherwise.
    bool isArmed() const { return _timer.isActive(); }
    void disarm() { _timer.stop(); }

Q_SIGNALS:
    void woken();

private:
    QTimer _timer;
};

} // namespace tpos
