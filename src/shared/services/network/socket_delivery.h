#pragma once

#include <QtGlobal>
#include <optional>

namespace tpos {

// What the system knows of the bytes of a TCP connection once the program has handed them over, and
// how a connection that is given up ends.
namespace SocketDelivery {

// The bytes written into the connection that the peer has not acknowledged yet, sent or still
// queued; none where the system does not tell (Linux does: the socket's SIOCOUTQ), or for a
// descriptor that is not an open TCP socket.
std::optional<qint64> unacknowledgedBytes(qintptr descriptor);

// Makes the next close of the connection a reset: what is still queued is dropped, so a peer that
// was given up never receives the rest later, when nobody waits for it any more.
void resetOnClose(qintptr descriptor);

// A second handle on a connection's socket, for asking the system about its bytes after the program's
// own handle is gone: Qt closes its handle the moment the peer hangs up, and whether the peer had
// acknowledged every byte by then is only known from here. The connection ends when the last of the
// handles closes, so a hold keeps it open until it is closed itself. Where the system does not tell
// (the unacknowledged count above), nothing is held.
class Hold {
public:
    Hold() = default;
    ~Hold() { close(); }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

    // Holds the socket `descriptor` refers to (a previous hold is closed first).
    void hold(qintptr descriptor);
    // The held socket's handle; -1 when nothing is held.
    qintptr descriptor() const { return _descriptor; }
    // The connection failed (reset by the peer, or any other error the system recorded for it).
    bool failed() const;
    void close();

private:
    qintptr _descriptor = -1;
};

} // namespace SocketDelivery

} // namespace tpos
