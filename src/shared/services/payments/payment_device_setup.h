#pragma once

#include "shared/services/payments/payment_device_discovery_service.h"
#include "shared/services/payments/payment_device_service.h"

#include <qcorotask.h>

#include <QSet>
#include <QString>
#include <memory>
#include <optional>

namespace tpos {

// What the payment-device dialog edits, as typed. A new device starts on HTTPS: its API token is a
// bearer credential, and over HTTP anyone on the shop's network could read it.
struct PaymentDeviceDraft {
    QString name;
    QString host;
    QString portText = QStringLiteral("443");
    QString scheme = QStringLiteral("https");
    QString basePath = QStringLiteral("/v1");
    QString apiToken;
    QSet<QString> methods;
    QString authorityPem; // the device's own certificate authority; blank: the system's only

    // From the edited device, else the found one, else the defaults above.
    static PaymentDeviceDraft initial(const std::optional<PosPaymentDevice>& existing,
                                      const std::optional<DiscoveredPaymentDevice>& found,
                                      const std::optional<QString>& keptAuthority = std::nullopt);

    // The port field's: a whole number from 1 to 65535, else none.
    std::optional<int> port() const;
    // The host, port and API path the device is reached at: a port or a path typed with the host
    // counts (PosPaymentDevice::readAddress), and a protocol typed with it must be `scheme`
    // (PosPaymentDevice::protocolsDisagree); throws its refusal.
    PosPaymentDevice::Address address() const;
    // The token would go out readable: plain HTTP with a token set.
    bool sendsTokenInClear() const;
    bool authorityUnreadable() const; // text present that holds no certificate

    // The record a connection test sends (nothing is stored); throws the service's host error.
    PosPaymentDevice probeRecord(const std::optional<QString>& id) const;
};

// Saving and testing a device together with its certificate authority.
class PaymentDeviceSetup {
public:
    explicit PaymentDeviceSetup(std::shared_ptr<PaymentDeviceService> service);

    // Checks the address and the authority before anything is stored, saves the device at the
    // draft's address (a port typed with the host counts), then keeps its authority
    // (a blank one forgets the authority kept before). Without an id, at the address (host and
    // port) of a stored device, it saves that device under the draft's name, keeping its token,
    // methods, authority and source and adding only what is new. Raises the service's validation
    // errors.
    QCoro::Task<PosPaymentDevice> save(PaymentDeviceDraft draft, std::optional<QString> id, QString source);
    // Tests the draft with its own authority; never raises.
    QCoro::Task<PaymentDeviceProbeResult> probe(PaymentDeviceDraft draft, std::optional<QString> id);
    // The device already stored for a scanned address (same host and port, as `save` matches them),
    // none for an address not linked yet. Linking it again edits that device, so its name, token,
    // methods and certificate authority are kept.
    QCoro::Task<std::optional<PosPaymentDevice>> storedFor(DiscoveredPaymentDevice found);

private:
    std::shared_ptr<PaymentDeviceService> _service;
};

} // namespace tpos
