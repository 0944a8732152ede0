#pragma once

#include "shared/services/network/lan_address_source.h"
#include "shared/services/network/lan_connector.h"

#include <QHash>
#include <QStringList>
#include <vector>

// A fixed list of "own" addresses, such as 127.0.0.1, so scans stay on this machine.
class FixedLanAddressSource : public tpos::LanAddressSource {
public:
    explicit FixedLanAddressSource(QStringList addresses) : addresses(std::move(addresses)) {}
    QStringList localAddresses() override { return addresses; }
    QStringList addresses;
};

// Real TCP attempts on 127.0.0.0/8 where the well-known ports a scan tries are mapped onto the
// ports of the test's own listeners; any other port goes to one that nothing listens on.
class PortMappedLanConnector : public tpos::LanConnector {
public:
    PortMappedLanConnector();
    QCoro::Task<bool> reachable(QString host, int port, std::chrono::milliseconds timeout) override;

    QHash<int, int> portMap; // scanned port -> listener port
    std::vector<tpos::LanTarget> attempts;
    int maxInFlight = 0;

private:
    tpos::TcpLanConnector _tcp;
    int _closedPort = 0;
    int _inFlight = 0;
};
