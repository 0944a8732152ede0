#pragma once

#include "core/offline/offline_store.h"
#include "core/utils/provider_container.h"
#include "features/payments/models/payment_device_transaction.h"
#include "features/payments/models/pos_payment_device.h"
#include "features/staff/application/employee_permission_check.h"
#include "shared/services/payments/payment_bridge_http.h"

#include <qcorotask.h>

#include <QSet>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace tpos {

// The register's payment-bridge endpoints and the two calls the till makes to a bridge: the health
// check and the charge. Every operation reads the store afresh.
class PaymentDeviceService {
public:
    static inline const QString certificateCollection = QStringLiteral("payment_device_certificates");

    struct Timeouts {
        PaymentBridgeTimeouts bridge;
        std::chrono::milliseconds probeLimit{5000};
    };

    struct DeviceSetup {
        std::optional<QString> id;
        QString name;
        QString host;
        int port = 0;
        QString scheme = QStringLiteral("http");
        QString basePath = QStringLiteral("/v1");
        std::optional<QString> apiToken;
        QSet<QString> paymentMethods;
        QString source = QStringLiteral("local");
    };

    using ChargeRequest = PaymentDeviceChargeRequest;

    // Setting devices up (saving, removing, trusting or forgetting an authority) is for employees
    // who may change the settings: `setUpBy` tells who is at the terminal. Without it nobody may.
    static inline const QString setupPermissionRequired =
        QStringLiteral("payment_device_setup_permission_required");
    // The codes of the set-up's other refusals, for a screen to say them in its language.
    static inline const QString nameRequired = QStringLiteral("payment_device_name_required");
    static inline const QString portInvalid = PosPaymentDevice::portInvalid;
    static inline const QString schemeInvalid = QStringLiteral("payment_device_scheme_invalid");
    static inline const QString certificateInvalid = QStringLiteral("payment_device_certificate_invalid");

    explicit PaymentDeviceService(std::shared_ptr<OfflineStore> store);
    PaymentDeviceService(std::shared_ptr<OfflineStore> store, Timeouts timeouts,
                         ActiveEmployeeSource setUpBy = {});
    virtual ~PaymentDeviceService();

    QCoro::Task<std::vector<PosPaymentDevice>> devices();
    QCoro::Task<std::optional<PosPaymentDevice>> deviceForMethod(QString method);
    // Fails (validation) with one of the codes above, or (forbidden) setupPermissionRequired;
    // nothing is stored then.
    QCoro::Task<PosPaymentDevice> save(DeviceSetup setup);
    QCoro::Task<> remove(QString id);

    // The certificate authority (PEM) that signs a bridge's own certificate, for bridges that are
    // not signed by a public authority. Fails (validation) when the text holds no certificate.
    QCoro::Task<> trustCertificateAuthority(QString deviceId, QString pem);
    // The authority kept for the device, none when it has none.
    QCoro::Task<std::optional<QString>> certificateAuthority(QString deviceId);
    QCoro::Task<> forgetCertificateAuthority(QString deviceId);
    // Whether the text holds at least one PEM certificate.
    static bool isCertificateAuthority(const QString& pem);

    // With `authorityPem`, that authority is trusted for this probe in place of the stored one (a
    // device being set up, not saved yet).
    QCoro::Task<PaymentDeviceProbeResult> probeDevice(PosPaymentDevice device,
                                                      std::optional<QString> authorityPem = std::nullopt);
    // Approved result, or PaymentDeviceException. Virtual for terminals that are no bridge (the
    // crash tests' terminal, which must outlive the till it answers).
    virtual QCoro::Task<PaymentDeviceTransactionResult> charge(ChargeRequest request);

private:
    QCoro::Task<PaymentBridgeRequest> bridgeRequest(PosPaymentDevice device, QByteArray method, QString path,
                                                    std::optional<QString> authorityPem = std::nullopt);

    void requireSetupPermission() const;

    std::shared_ptr<OfflineStore> _store;
    Timeouts _timeouts;
    ActiveEmployeeSource _setUpBy;
};

extern const Provider<PaymentDeviceService> paymentDeviceServiceProvider;

} // namespace tpos
