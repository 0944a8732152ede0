#pragma once

#include <QElapsedTimer>
#include <QEventLoop>
#include <QObject>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <ctime>
#include <functional>
#include <memory>

// The longest time the event loop of this thread went without turning while the meter ran: a timer
// asks to fire every `period` ms, and the longest gap between two of its turns is the stall a
// cashier would feel (a frame, a key or a scan waits that long).
class BenchStallMeter {
public:
    explicit BenchStallMeter(int periodMs = 2) {
        _timer.setTimerType(Qt::PreciseTimer);
        _timer.setInterval(periodMs);
        QObject::connect(&_timer, &QTimer::timeout, [this] { tick(); });
    }
    void start() {
        _clock.start();
        _last = 0;
        _lastCpu = threadCpuNs();
        _timer.start();
    }
    void stop() {
        tick();
        _timer.stop();
    }
    // Milliseconds.
    double longest() const { return static_cast<double>(_longest) / 1e6; }
    // The most processor time this thread used within one gap, in milliseconds: what of a stall was
    // this thread's own work (the rest it waited for a processor, the disk or a lock).
    double longestBusy() const { return static_cast<double>(_longestBusy) / 1e6; }
    void reset() {
        _longest = 0;
        _longestBusy = 0;
    }
    // Every gap of at least `ms` is passed on as it ends (its end, its length and this thread's
    // processor time within it, in ms since start()), to find out where a stall comes from.
    void reportGapsOver(double ms, std::function<void(double endMs, double gapMs, double busyMs)> report) {
        _reportOverNs = static_cast<qint64>(ms * 1e6);
        _report = std::move(report);
    }

private:
    static qint64 threadCpuNs() {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return static_cast<qint64>(now.tv_sec) * 1000000000 + now.tv_nsec;
    }
    void tick() {
        const qint64 now = _clock.nsecsElapsed();
        const qint64 cpu = threadCpuNs();
        _longest = std::max(_longest, now - _last);
        _longestBusy = std::max(_longestBusy, cpu - _lastCpu);
        if (_report && now - _last >= _reportOverNs)
            _report(static_cast<double>(now) / 1e6, static_cast<double>(now - _last) / 1e6,
                    static_cast<double>(cpu - _lastCpu) / 1e6);
        _last = now;
        _lastCpu = cpu;
    }
    QTimer _timer;
    QElapsedTimer _clock;
    qint64 _last = 0;
    qint64 _lastCpu = 0;
    qint64 _longest = 0;
    qint64 _longestBusy = 0;
    qint64 _reportOverNs = 0;
    std::function<void(double, double, double)> _report;
};

// Turns this thread's event loop until `done` holds, looking every few milliseconds.
inline void benchTurnEventLoopUntil(const std::function<bool()>& done) {
    if (done()) return;
    QEventLoop loop;
    QTimer look;
    look.setInterval(5);
    QObject::connect(&look, &QTimer::timeout, [&] {
        if (done()) loop.quit();
    });
    look.start();
    loop.exec();
}

// An object of type T made, used and destroyed on a thread of its own (a server the code under
// measure talks to, so that its work never counts as the measured thread's).
template <typename T> class BenchOwnThread {
public:
    explicit BenchOwnThread(std::function<T*()> make) {
        _thread.start();
        _context = new QObject;
        _context->moveToThread(&_thread);
        QMetaObject::invokeMethod(
            _context, [this, make] { _object = make(); }, Qt::BlockingQueuedConnection);
    }
    ~BenchOwnThread() {
        QMetaObject::invokeMethod(
            _context,
            [this] {
                delete _object;
                delete _context;
            },
            Qt::BlockingQueuedConnection);
        _thread.quit();
        _thread.wait();
    }
    BenchOwnThread(const BenchOwnThread&) = delete;
    BenchOwnThread& operator=(const BenchOwnThread&) = delete;

    // Runs `what` on the object's thread and waits for it.
    void run(const std::function<void(T&)>& what) {
        QMetaObject::invokeMethod(
            _context, [this, &what] { what(*_object); }, Qt::BlockingQueuedConnection);
    }

private:
    QThread _thread;
    QObject* _context = nullptr;
    T* _object = nullptr;
};
