#include "core/utils/serial_chain.h"

#include <QCoreApplication>
#include <QTimer>

namespace tpos {

void SerialChain::handOver() {
    if (_waiters.empty()) {
        _busy = false;
        return;
    }
    // The turn passes straight to the next waiter (the chain stays busy), resumed from the event
    // loop so that a long chain never nests stacks.
    const std::coroutine_handle<> next = _waiters.front();
    _waiters.pop_front();
    QTimer::singleShot(0, QCoreApplication::instance(), [next] { next.resume(); });
}

} // namespace tpos
