#pragma once

#include "core/utils/provider_container.h"

#include <QSet>
#include <QStringList>

namespace tpos {

// Where LAN scans look: the machine's own IPv4 addresses, whose /24 networks are scanned. Scans
// take it injected so that tests and machines without a shop network never probe a real LAN.
class LanAddressSource {
public:
    virtual ~LanAddressSource() = default;
    // IPv4 address texts in interface order.
    virtual QStringList localAddresses() = 0;
};

// The private IPv4 addresses (10/8, 172.16/12, 192.168/16) of this machine's network interfaces.
class InterfaceLanAddressSource final : public LanAddressSource {
public:
    QStringList localAddresses() override;
};

bool isPrivateIpv4(const QString& address);

// The networks one scan covers: the first three parts of each address, without repeats, in order,
// at most three; and the addresses themselves, which are never probed.
struct LanScanPlan {
    static constexpr int maxPrefixes = 3;
    QStringList prefixes;
    QSet<QString> ownAddresses;

    static LanScanPlan from(const QStringList& addresses);
};

// Null unless scanning was switched on for this machine (TPOS_LAN_SCAN=1): scans are off by default.
extern const Provider<LanAddressSource> lanAddressSourceProvider;

} // namespace tpos
