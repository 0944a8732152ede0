#pragma once

#include <QObject>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>
#include <climits>

namespace tpos {

// Wakes a waiting send on any socket event or when its time is up, so that a refused or reset
// connection is reported at once instead of after the time-out.
class SocketWake : public QObject {
    Q_OBJECT
public:
    explicit SocketWake(QTcpSocket& socket) {
        _timer.setSingleShot(true);
        connect(&_timer, &QTimer::timeout, this, &SocketWake::woken);
        connect(&socket, &QTcpSocket::connected, this, &SocketWake::woken);
        connect(&socket, &QTcpSocket::bytesWritten, this, &SocketWake::woken);
        connect(&socket, &QTcpSocket::errorOccurred, this, &SocketWake::woken);
        connect(&socket, &QTcpSocket::disconnected, this, &SocketWake::woken);
    }
    void armFor(qint64 milliseconds) { _timer.start(int(std::min<qint64>(milliseconds, INT_MAX))); }

Q_SIGNALS:
    void woken();

private:
    QTimer _timer;
};

} // namespace tpos
