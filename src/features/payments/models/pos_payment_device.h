#pragma once

#include "core/utils/json.h"

#include <QSet>
#include <QString>
#include <QUrl>
#include <optional>

namespace tpos {

// One payment-bridge endpoint on the shop's network: a service that drives a card terminal.
struct PosPaymentDevice {
    static inline const QString collection = QStringLiteral("local_payment_devices");

    QString id;
    QString name;
    QString host;
    int port = 0; // 0 when the stored port is not a valid one
    QString scheme = QStringLiteral("http");
    QString basePath = QStringLiteral("/v1");
    std::optional<QString> apiToken;
    QSet<QString> paymentMethods; // only the card methods ("knet" and "card")
    QString source = QStringLiteral("local");
    bool isActive = true;

    static PosPaymentDevice fromJson(const Json& json);
    Json toJson() const;

    // The bridge address of `path` under the base path ("/" contributes nothing).
    QUrl uri(const QString& path) const;
    bool supports(const QString& method) const;

    // Only the codes a terminal takes (PaymentMethods::terminalMethods: "knet" and "card") can be
    // linked to one, each trimmed and in lower case; any other code is left out, another name of a
    // method ("visa") and a store's own method alike.
    static QSet<QString> linkableMethods(const QSet<QString>& methods);
    // The host, port and API path of the address typed on the payment-device page: the host field as
    // typed (a bridge's address is often copied whole, with its scheme, port and path), the port
    // field and the API base path field beside it. A port typed with the host is the port; the port
    // field, when it holds one, must say the same (LanAddress::readAddress). A path typed with the
    // host is the API path when the base path field is empty, holds the default ("/v1") or the same
    // path; another path there is refused with both named (pathsDisagree). Fails (validation) with
    // hostRequired, hostInvalid, portInvalid (no port at all, or none from 1 to 65535), pathsDisagree,
    // addressHoldsUserPart, addressHoldsQuery, addressHoldsFragment or LanAddress's codes with their
    // reasons.
    struct Address {
        QString host; // an IPv6 literal in its brackets
        int port = 0;
        QString scheme;   // the protocol typed with the host, in lower case; empty when none is
        QString basePath; // normalised (normalizeBasePath)
    };
    static Address readAddress(const QString& hostText, const QString& portText, const QString& basePathText);
    // The host part of a typed address, read as readAddress reads it; a port is not required.
    static QString normalizeHost(const QString& text);
    static inline const QString hostRequired = QStringLiteral("payment_device_host_required");
    static inline const QString hostInvalid = QStringLiteral("payment_device_host_invalid");
    static inline const QString portInvalid = QStringLiteral("payment_device_port_invalid");
    // A protocol typed with the host ("https://...") that is not the protocol chosen beside it.
    static inline const QString protocolsDisagree = QStringLiteral("payment_device_protocols_disagree");
    // A path typed with the host ("https://.../api/v2") that is not the API base path typed beside it.
    static inline const QString pathsDisagree = QStringLiteral("payment_device_paths_disagree");
    // A user part, a query or a fragment typed with the host ("user:password@...", "...?token=..."):
    // a bridge is reached at its host, port and path alone, so what they hold would be lost, and a
    // token typed there would never reach the bridge. The reason names the part, never what it holds.
    static inline const QString addressHoldsUserPart =
        QStringLiteral("payment_device_address_holds_user_part");
    static inline const QString addressHoldsQuery = QStringLiteral("payment_device_address_holds_query");
    static inline const QString addressHoldsFragment =
        QStringLiteral("payment_device_address_holds_fragment");
    static inline const QString defaultBasePath = QStringLiteral("/v1");
    static QString normalizeBasePath(const QString& text);
};

} // namespace tpos
