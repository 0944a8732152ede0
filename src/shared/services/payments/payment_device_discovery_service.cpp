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

QCoro::Task<std::vector<DiscoveredPaymentDevice>> PaymentDeviceDiscoveryService::discover(
    std::function<void(double)> onProgress) {
    const LanScanPlan plan = LanScanPlan::from(_addresses ? _addresses->localAddresses() : QStringList());
    if (plan.prefixes.isEmpty()) {
        onProgress(1.0);
        co_return std::vector<DiscoveredPaymentDevice>();
    }

    const int portCount = int(ports.size());
    const double total = double(plan.prefixes.size()) * 254 * portCount;
    QMap<QString, DiscoveredPaymentDevice> hits;
    int finished = 0;
    for (const QString& prefix : plan.prefixes) {
        for (int first = 1; first <= 254; first += batchHosts) {
            const int last = std::min(254, first + batchHosts - 1);
            std::vector<LanTarget> targets;
            for (int host = first; host <= last; ++host) {
                const QString address = prefix + QLatin1Char('.') + QString::number(host);
                if (plan.ownAddresses.contains(address)) continue;
                for (int port : ports) targets.push_back({address, port});
            }
            const std::vector<LanTarget> tried = targets;
            auto batch = reachableTargets(*_connector, std::move(targets), attemptTimeout);
            const std::vector<bool> open = co_await std::move(batch);
            for (size_t i = 0; i < tried.size(); ++i) {
                if (!open[i]) continue;
                const DiscoveredPaymentDevice hit{tried[i].host, tried[i].port, labelForPort(tried[i].port)};
                hits.insert(hit.identity(), hit);
            }
            finished += (last - first + 1) * portCount;
            onProgress(std::clamp(finished / total, 0.0, 1.0));
        }
    }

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
