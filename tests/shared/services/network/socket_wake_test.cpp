#include "shared/services/network/socket_wake.h"

#include "support/async_test.h"

#include <QTcpSocket>
#include <gtest/gtest.h>

using namespace tpos;

// A wait is resumed by a queued call of the awaited signal: events that come together (the time
// running out as the socket writes, an error and the hang-up after it) must wake it once, or the
// second call reaches an awaiter that is gone. A wait armed again is woken again.
TEST(SocketWakeTest, EachArmingWakesTheWaitOnce) {
    QTcpSocket socket;
    SocketWake wake(socket);
    int woken = 0;
    QObject::connect(&wake, &WakeSignal::woken, [&woken] { ++woken; });

    Q_EMIT socket.bytesWritten(1);
    EXPECT_EQ(woken, 0) << "nothing waits";

    wake.armFor(60'000);
    Q_EMIT socket.bytesWritten(1);
    Q_EMIT socket.errorOccurred(QAbstractSocket::RemoteHostClosedError);
    Q_EMIT socket.disconnected();
    EXPECT_EQ(woken, 1);
    EXPECT_FALSE(wake.isArmed()) << "the event ended the wait's time as well";

    wake.armFor(1);
    ASSERT_TRUE(waitUntil([&woken] { return woken == 2; })) << "the time is up";
    Q_EMIT socket.bytesWritten(1);
    EXPECT_EQ(woken, 2) << "the time woke it already";
}
