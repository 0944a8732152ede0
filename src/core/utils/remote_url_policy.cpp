#include "core/utils/remote_url_policy.h"

#include "core/utils/wake_signal.h"

#include <QHostInfo>
#include <qcorosignal.h>

namespace tpos {

bool RemoteUrlPolicy::isPrivateIpv4Host(const QString& host) {
    const QStringList parts = host.split(QLatin1Char('.'));
    if (parts.size() != 4) return false;
    int numbers[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        const int value = parts[i].toInt(&ok, 10);
        if (!ok || value < 0 || value > 255 || parts[i].isEmpty()) return false;
        numbers[i] = value;
    }
    const int a = numbers[0];
    const int b = numbers[1];
    return a == 0 || a == 10 || a == 127 || (a == 169 && b == 254) || (a == 172 && b >= 16 && b <= 31) ||
           (a == 192 && b == 168) || a >= 224;
}

bool RemoteUrlPolicy::isPrivateIpv6Host(const QString& host) {
    const QString h = host.toLower();
    if (h == QLatin1String("::1") || h == QLatin1String("::")) return true;
    for (const char* prefix : {"fc", "fd", "fe8", "fe9", "fea", "feb"}) {
        if (h.startsWith(QLatin1String(prefix))) return true;
    }
    return false;
}

bool RemoteUrlPolicy::allowsUrl(const QUrl& url) const {
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty()) return false;
    if (!schemes.contains(url.scheme().toLower())) return false;
    if (allowLocalAddresses) return true;
    QString host = url.host().toLower();
    if (host.startsWith(QLatin1Char('['))) host = host.mid(1);
    if (host.endsWith(QLatin1Char(']'))) host.chop(1);
    if (host == QLatin1String("localhost") || host.endsWith(QLatin1String(".localhost")) ||
        host.endsWith(QLatin1String(".local"))) {
        return false;
    }
    return !isPrivateIpv4Host(host) && !isPrivateIpv6Host(host);
}

bool RemoteUrlPolicy::isLocalAddress(const QHostAddress& input) {
    QHostAddress address = input;
    bool mapped = false;
    const quint32 v4 = input.toIPv4Address(&mapped);
    if (mapped) address = QHostAddress(v4);
    if (address.isNull() || address.isLoopback() || address.isLinkLocal() || address.isMulticast() ||
        address.isBroadcast() || address.isSiteLocal() || address.isUniqueLocalUnicast() ||
        address == QHostAddress(QHostAddress::AnyIPv4) || address == QHostAddress(QHostAddress::AnyIPv6)) {
        return true;
    }
    if (address.protocol() == QAbstractSocket::IPv4Protocol) {
        return isPrivateIpv4Host(address.toString());
    }
    return isPrivateIpv6Host(address.toString());
}

bool RemoteUrlPolicy::allowsAddress(const QHostAddress& address) const {
    return allowLocalAddresses || !isLocalAddress(address);
}

HostResolver systemHostResolver() {
    return [](QString host) -> QCoro::Task<QList<QHostAddress>> {
        QHostAddress literal;
        if (literal.setAddress(host)) co_return QList<QHostAddress>{literal};
        WakeSignal context;
        QHostInfo info;
        bool done = false;
        QHostInfo::lookupHost(host, &context, [&](const QHostInfo& result) {
            info = result;
            done = true;
            context.wake();
        });
        context.armFor(10000);
        if (!done) co_await qCoro(&context, &WakeSignal::woken);
        co_return info.addresses();
    };
}

} // namespace tpos
