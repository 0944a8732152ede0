#include "shared/services/payments/payment_device_discovery_service.h"

#include <QMap>
#include <algorithm>

namespace tpos {

PaymentDeviceDiscoveryService::PaymentDeviceDiscoveryService(std::shared_ptr<LanAddressSource> addresses,
                                                             std::shared_ptr<LanConnector> connector)
    : _addresses(std::move(addresses)), _connector(std::move(connector)) {}

QString PaymentDeviceDiscoveryService::labelForPort(int port) {
    if (port == 443 || port == 8443) return QStringLiteral("جهاز دفع محتمل (اتصال آمن)");
    if (port == 8080) return QStringLiteral("جهاز دفع محتمل (خدمة شبكة)");
    return QStringLiteral("جهاز دفع محتمل");
}

QCoro::Task<std::vector<DiscoveredPaymentDevice>>
PaymentDeviceDiscoveryService::discover(std::function<void(double)> onProgress) {
    const LanScanPlan plan = LanScanPlan::from(_addresses ? _addresses->localAddresses() : QStringList());
    if (plan.prefixes.isEmpty()) {
        onProgress(1.0);
        co_return std::vector<DiscoveredPaymentDevice>();
    }

    QMap<QString, DiscoveredPaymentDevice> hits;
    LanScanOptions options;
    options.batchHosts = batchHosts;
    options.ports = ports;
    options.attemptTimeout = attemptTimeout;
    std::function<void(const LanTarget&)> onHit = [&hits](const LanTarget& target) {
        const DiscoveredPaymentDevice hit{target.host, target.port, labelForPort(target.port)};
        hits.insert(hit.identity(), hit);
    };
    auto scan =
        scanLanNetworks(*_connector, plan.prefixes, plan.ownAddresses, options, std::move(onHit), onProgress);
    co_await std::move(scan);

    std::vector<DiscoveredPaymentDevice> result(hits.begin(), hits.end());
    std::stable_sort(result.begin(), result.end(), [](const auto& a, const auto& b) {
        return a.host != b.host ? a.host < b.host : a.port < b.port;
    });
    onProgress(1.0);
    co_return result;
}

const Provider<PaymentDeviceDiscoveryService> paymentDeviceDiscoveryServiceProvider{
    "paymentDeviceDiscoveryService", [](ProviderContainer& container) {
        return std::make_shared<PaymentDeviceDiscoveryService>(container.read(lanAddressSourceProvider),
                                                               container.read(lanConnectorProvider));
    }};

} // namespace tpos
