#pragma once

#include "core/utils/provider_container.h"

#include <qcorotask.h>

#include <QSet>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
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

// One TCP connection attempt, closed at once: none when it connected, else the failure's text. An
// IPv6 host is taken with or without its brackets.
QCoro::Task<std::optional<QString>> tcpConnectionError(QString host, int port,
                                                       std::chrono::milliseconds timeout);

struct LanTarget {
    QString host;
    int port = 0;
};

// Tries all targets at the same time; whether each was reachable, in target order.
QCoro::Task<std::vector<bool>> reachableTargets(LanConnector& connector, std::vector<LanTarget> targets,
                                                std::chrono::milliseconds timeout);

struct LanScanOptions {
    int batchHosts = 16;
    std::vector<int> ports;
    std::chrono::milliseconds attemptTimeout{200};
};

// A scan of /24 networks (prefixes such as "192.168.1"): hosts 1..254 in batches of consecutive
// hosts, every port on every host but our own, all attempts of a batch at the same time. `onHit`
// receives each open target in batch order; `onProgress` the share of host-port pairs finished
// after each batch (our own addresses counted as finished).
QCoro::Task<> scanLanNetworks(LanConnector& connector, QStringList prefixes, QSet<QString> ownAddresses,
                              LanScanOptions options, std::function<void(const LanTarget&)> onHit,
                              std::function<void(double)> onProgress);

extern const Provider<LanConnector> lanConnectorProvider;

} // namespace tpos
