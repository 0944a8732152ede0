#pragma once

#include <qcorotask.h>

#include <QHostAddress>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <optional>

namespace tpos {

// Which addresses catalogue data may make the terminal fetch from: HTTPS on the public internet
// only. Tests of downloads open the loopback range and plain HTTP through their own policy value.
struct RemoteUrlPolicy {
    QStringList schemes{QStringLiteral("https")};
    bool allowLocalAddresses = false;

    // The text checks on a URL: scheme, no user information, a host that is not a local name or a
    // private literal address.
    bool allowsUrl(const QUrl& url) const;
    // The check on an address a host name resolved to: no private, loopback, link-local,
    // multicast or unspecified address, also when wrapped as an IPv4-mapped IPv6 address.
    bool allowsAddress(const QHostAddress& address) const;

    static bool isPrivateIpv4Host(const QString& host); // dotted text of four 0..255 parts
    static bool isPrivateIpv6Host(const QString& host); // by the text's prefix
    static bool isLocalAddress(const QHostAddress& address);
};

// Resolves a host name; tests inject a fixed answer.
using HostResolver = std::function<QCoro::Task<QList<QHostAddress>>(QString host)>;
HostResolver systemHostResolver();

} // namespace tpos
