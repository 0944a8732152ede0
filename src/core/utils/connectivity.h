#pragma once

#include <QStringList>

namespace tpos {

// What the platform's reachability backend says about the network, without sending anything:
// {"none"} when it reports no connection, {"other"} when it reports one, and an empty list when
// the state is unknown (no backend on this machine).
QStringList systemConnectionKinds();

// False only when the platform reports no connection; an unknown state counts as online, so the
// request is tried and fails on its own if the network is really gone.
bool systemReportsOnline();

} // namespace tpos
