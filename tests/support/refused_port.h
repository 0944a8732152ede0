#pragma once

#include <QtGlobal>

// A loopback port where nothing listens, so a connection to it is refused at once. A port asked of
// the system and closed again is not one: the system may give it to a server of a test running
// beside, and the "unreachable" requests then reach that server.
inline constexpr quint16 refusedLoopbackPort = 1;
