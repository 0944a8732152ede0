#pragma once

#include <QSemaphore>
#include <QThreadPool>
#include <memory>

namespace tpos::testing {

// Holds the workers of a thread pool from construction until `release()` (or the end of the scope):
// work handed to the pool meanwhile waits in its queue. A test that needs work on another thread to
// be still on its way while it makes its next call holds it so, rather than hoping that its own
// thread is quicker than the worker: on one busy core the worker may well finish first.
//
// The pool runs one worker while held, and that one waits on the gate; the thread count the pool
// had comes back on release. Work already running when the gate is made finishes first.
class WorkerGate {
public:
    explicit WorkerGate(QThreadPool& pool) : _pool(pool), _threads(pool.maxThreadCount()) {
        _pool.setMaxThreadCount(1);
        // The worker keeps its own references: it may still be waking up when the gate is gone.
        _pool.start([taken = _taken, go = _go] {
            taken->release();
            go->acquire();
        });
        _taken->acquire();
    }
    ~WorkerGate() { release(); }
    WorkerGate(const WorkerGate&) = delete;
    WorkerGate& operator=(const WorkerGate&) = delete;

    // Lets the held work go on; the pool has its thread count again.
    void release() {
        if (_released) return;
        _released = true;
        _go->release();
        _pool.setMaxThreadCount(_threads);
    }

private:
    QThreadPool& _pool;
    const int _threads;
    std::shared_ptr<QSemaphore> _taken = std::make_shared<QSemaphore>();
    std::shared_ptr<QSemaphore> _go = std::make_shared<QSemaphore>();
    bool _released = false;
};

} // namespace tpos::testing
