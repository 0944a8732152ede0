#pragma once

#include "core/utils/provider_container.h"

#include <qcorotask.h>

#include <QString>
#include <chrono>
#include <optional>
#include <vector>

namespace tpos {

// Whether something listens at an address: a TCP connection attempt that is closed at once.
// Nothing is sent to the peer.
class LanConnector {
public:
    virtual ~LanConnector() = default;
    virtual QCoro::Task<bool> reachable(QString host, int port, std::chrono::milliseconds timeout) = 0;
};

class TcpLanConnector final : public LanConnector {
public:
    QCoro::Task<bool> reachable(QString host, int port, std::chrono::milliseconds timeout) override;
};

// One TCP connection attempt, closed at once: none when it connected, else the failure's text.
QCoro::Task<std::optional<QString>> tcpConnectionError(QString host, int port, std::chrono::milliseconds timeout);

struct LanTarget {
    QString host;
    int port = 0;
};

// Tries all targets at the same time; whether each was reachable, in target order.
QCoro::Task<std::vector<bool>> reachableTargets(LanConnector& connector, std::vector<LanTarget> targets,
                                                std::chrono::milliseconds timeout);

extern const Provider<LanConnector> lanConnectorProvider;

} // namespace tpos
