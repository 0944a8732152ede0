#include "shared/services/network/lan_address_source.h"

#include <QNetworkInterface>

namespace tpos {

bool isPrivateIpv4(const QString& address) {
    const QStringList parts = address.split(QLatin1Char('.'));
    if (parts.size() != 4) return false;
    int numbers[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        numbers[i] = parts[i].toInt(&ok);
        if (!ok || parts[i].isEmpty()) return false;
    }
    return numbers[0] == 10 || (numbers[0] == 172 && numbers[1] >= 16 && numbers[1] <= 31) ||
           (numbers[0] == 192 && numbers[1] == 168);
}

QStringList InterfaceLanAddressSource::localAddresses() {
    QStringList addresses;
    for (const QNetworkInterface& networkInterface : QNetworkInterface::allInterfaces()) {
        for (const QNetworkAddressEntry& entry : networkInterface.addressEntries()) {
            const QHostAddress ip = entry.ip();
            if (ip.protocol() != QAbstractSocket::IPv4Protocol) continue;
            const QString text = ip.toString();
            if (isPrivateIpv4(text) && !addresses.contains(text)) addresses.append(text);
        }
    }
    return addresses;
}

LanScanPlan LanScanPlan::from(const QStringList& addresses) {
    LanScanPlan plan;
    for (const QString& address : addresses) {
        const QStringList parts = address.trimmed().split(QLatin1Char('.'));
        if (parts.size() != 4) continue;
        plan.ownAddresses.insert(address.trimmed());
        const QString prefix = parts.mid(0, 3).join(QLatin1Char('.'));
        if (!plan.prefixes.contains(prefix) && plan.prefixes.size() < maxPrefixes)
            plan.prefixes.append(prefix);
    }
    return plan;
}

const Provider<LanAddressSource> lanAddressSourceProvider{
    "lanAddressSource", [](ProviderContainer&) -> std::shared_ptr<LanAddressSource> {
        if (qEnvironmentVariable("TPOS_LAN_SCAN") == QLatin1String("1"))
            return std::make_shared<InterfaceLanAddressSource>();
        return nullptr;
    }};

} // namespace tpos
