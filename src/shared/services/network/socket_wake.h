#pragma once

#include "core/utils/wake_signal.h"

#include <QTcpSocket>
#include <algorithm>
#include <climits>

namespace tpos {

// Wakes a waiting send on any socket event or when its time is up, so that a refused or reset
// connection is reported at once instead of after the time-out. Each arming wakes once: the events
// that follow before the wait is armed again are dropped. (An awaited signal resumes its wait by a
// queued call; a second emission before that call runs would reach an awaiter that is gone.)
class SocketWake : public WakeSignal {
public:
    explicit SocketWake(QTcpSocket& socket) {
        connect(&socket, &QTcpSocket::connected, this, &SocketWake::socketEvent);
        connect(&socket, &QTcpSocket::bytesWritten, this, &SocketWake::socketEvent);
        connect(&socket, &QTcpSocket::errorOccurred, this, &SocketWake::socketEvent);
        connect(&socket, &QTcpSocket::disconnected, this, &SocketWake::socketEvent);
    }
    void armFor(qint64 milliseconds) { WakeSignal::armFor(int(std::min<qint64>(milliseconds, INT_MAX))); }
    // Another event of the socket that should end a wait (connect further signals of the socket
    // here, never to `woken`).
    void socketEvent() {
        if (!isArmed()) return; // woken already, by its time or an earlier event
        disarm();
        Q_EMIT woken();
    }
};

} // namespace tpos
