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

} // namespace SocketDelivery

} // namespace tpos
