#include "support/lan_test_network.h"
#include "support/refused_port.h"

#include <stdexcept>

PortMappedLanConnector::PortMappedLanConnector() : _closedPort(refusedLoopbackPort) {}

QCoro::Task<bool> PortMappedLanConnector::reachable(QString host, int port,
                                                    std::chrono::milliseconds timeout) {
    if (!host.startsWith(QLatin1String("127."))) throw std::logic_error("a test scan left 127.0.0.0/8");
    attempts.push_back({host, port});
    ++_inFlight;
    maxInFlight = std::max(maxInFlight, _inFlight);
    const int target = portMap.value(port, _closedPort);
    auto attempt = _tcp.reachable(host, target, timeout);
    const bool open = co_await std::move(attempt);
    --_inFlight;
    co_return open;
}
