#pragma once

#include "core/utils/provider_container.h"
#include "shared/services/network/lan_address_source.h"
#include "shared/services/network/lan_connector.h"

#include <qcorotask.h>

#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace tpos {

// A machine on the shop's network with a port open that payment bridges commonly use.
struct DiscoveredPaymentDevice {
    QString host;
    int port = 0;
    QString label;

    QString identity() const { return host.trimmed().toLower() + QLatin1Char(':') + QString::number(port); }
};

// Looks for payment-bridge candidates on the local /24 networks. Only connects; sends nothing.
class PaymentDeviceDiscoveryService {
public:
    static inline const std::vector<int> ports{443, 8443, 8080, 10009, 20007};
    static constexpr int batchHosts = 16;
    static constexpr std::chrono::milliseconds attemptTimeout{180};

    // Without an address source the scan finds nothing (scans are off on this machine).
    PaymentDeviceDiscoveryService(std::shared_ptr<LanAddressSource> addresses,
                                  std::shared_ptr<LanConnector> connector);

    // Candidates sorted by host text, then port; progress goes from 0.0 to 1.0.
    QCoro::Task<std::vector<DiscoveredPaymentDevice>> discover(std::function<void(double)> onProgress);

    static QString labelForPort(int port);

private:
    std::shared_ptr<LanAddressSource> _addresses;
    std::shared_ptr<LanConnector> _connector;
};

extern const Provider<PaymentDeviceDiscoveryService> paymentDeviceDiscoveryServiceProvider;

} // namespace tpos
