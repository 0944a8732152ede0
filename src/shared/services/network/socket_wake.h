#pragma once

#include "core/utils/wake_signal.h"

#include <QTcpSocket>
#include <algorithm>
#include <climits>

namespace tpos {

// Wakes a waiting send on any socket event or when its time is up, so that a refused or reset
// connection is reported at once instead of after the time-out.
class SocketWake : public WakeSignal {
public:
    explicit SocketWake(QTcpSocket& socket) {
        connect(&socket, &QTcpSocket::connected, this, &WakeSignal::woken);
        connect(&socket, &QTcpSocket::bytesWritten, this, &WakeSignal::woken);
        connect(&socket, &QTcpSocket::errorOccurred, this, &WakeSignal::woken);
        connect(&socket, &QTcpSocket::disconnected, this, &WakeSignal::woken);
    }
    void armFor(qint64 milliseconds) { WakeSignal::armFor(int(std::min<qint64>(milliseconds, INT_MAX))); }
};

} // namespace tpos
