#include "shared/services/payments/payment_device_setup.h"

#include "core/errors/app_exception.h"
#include "core/localization/translation_table.h"
#include "core/utils/ascii_digits.h"

namespace tpos {

PaymentDeviceDraft PaymentDeviceDraft::initial(const std::optional<PosPaymentDevice>& existing,
                                               const std::optional<DiscoveredPaymentDevice>& found,
                                               const std::optional<QString>& keptAuthority) {
    PaymentDeviceDraft draft;
    if (existing) {
        draft.name = existing->name;
        // An IPv6 literal stored without its brackets is written with them, so its port stays its own.
        const bool bareV6 =
            existing->host.contains(QLatin1Char(':')) && !existing->host.startsWith(QLatin1Char('['));
        draft.host = bareV6 ? QLatin1Char('[') + existing->host + QLatin1Char(']') : existing->host;
        draft.portText = QString::number(existing->port);
        draft.scheme = existing->scheme;
        draft.basePath = existing->basePath;
        draft.apiToken = existing->apiToken.value_or(QString());
        draft.methods = existing->paymentMethods;
    } else if (found) {
        draft.name = found->label;
        draft.host = found->host;
        draft.portText = QString::number(found->port);
    }
    draft.authorityPem = keptAuthority.value_or(QString());
    return draft;
}

std::optional<int> PaymentDeviceDraft::port() const {
    bool ok = false;
    const int value = toAsciiDigits(portText.trimmed()).toInt(&ok);
    if (!ok || value < 1 || value > 65535) return std::nullopt;
    return value;
}

PosPaymentDevice::Address PaymentDeviceDraft::address() const {
    const PosPaymentDevice::Address reached = PosPaymentDevice::readAddress(host, portText, basePath);
    // An address copied whole names its protocol: the one chosen, or both are named, so a device
    // is never reached in clear (or over TLS) against what was typed without a word.
    const QString& typed = reached.scheme;
    const QString chosen = scheme.trimmed().toLower();
    if (!typed.isEmpty() && typed != chosen) {
        throw AppException(
            TableText{screenKey("payDevProtocolsDisagree"), {{"{typed}", typed}, {"{chosen}", chosen}}},
            AppExceptionType::validation, std::nullopt, PosPaymentDevice::protocolsDisagree);
    }
    return reached;
}

bool PaymentDeviceDraft::sendsTokenInClear() const {
    return scheme.trimmed().toLower() == QLatin1String("http") && !apiToken.trimmed().isEmpty();
}

bool PaymentDeviceDraft::authorityUnreadable() const {
    return !authorityPem.trimmed().isEmpty() && !PaymentDeviceService::isCertificateAuthority(authorityPem);
}

PosPaymentDevice PaymentDeviceDraft::probeRecord(const std::optional<QString>& id) const {
    PosPaymentDevice device;
    device.id = id.value_or(QStringLiteral("probe"));
    device.name = name.trimmed();
    const PosPaymentDevice::Address reached = address();
    device.host = reached.host;
    device.port = reached.port;
    device.scheme = scheme.trimmed().toLower();
    device.basePath = reached.basePath;
    const QString token = apiToken.trimmed();
    if (!token.isEmpty()) device.apiToken = token;
    device.paymentMethods = methods;
    device.source = QStringLiteral("local");
    device.isActive = true;
    return device;
}

PaymentDeviceSetup::PaymentDeviceSetup(std::shared_ptr<PaymentDeviceService> service)
    : _service(std::move(service)) {}

QCoro::Task<PosPaymentDevice> PaymentDeviceSetup::save(PaymentDeviceDraft draft, std::optional<QString> id,
                                                       QString source) {
    if (draft.authorityUnreadable()) {
        throw AppException(TableText{screenKey("paymentDeviceCertificateInvalid")},
                           AppExceptionType::validation, std::nullopt,
                           PaymentDeviceService::certificateInvalid);
    }
    const PosPaymentDevice::Address address = draft.address();
    PaymentDeviceService::DeviceSetup setup;
    setup.id = id;
    setup.name = draft.name;
    setup.host = address.host;
    setup.port = address.port;
    setup.scheme = draft.scheme;
    setup.basePath = address.basePath;
    setup.apiToken = draft.apiToken;
    setup.paymentMethods = draft.methods;
    setup.source = source;
    // A new device at the address of a stored one is that device: saving it must not wipe its
    // set-up (the checkout would find no device for its methods). Its token, methods and authority
    // stay, and only what is new is added; the name is the one the person saved. An edit (with the
    // id) changes what the person changed.
    bool keepsAuthority = false;
    if (!id) {
        DiscoveredPaymentDevice typed;
        typed.host = address.host;
        typed.port = address.port;
        auto matching = storedFor(typed);
        const std::optional<PosPaymentDevice> stored = co_await std::move(matching);
        if (stored) {
            setup.id = stored->id;
            if (draft.apiToken.trimmed().isEmpty()) setup.apiToken = stored->apiToken;
            setup.paymentMethods.unite(stored->paymentMethods);
            setup.source = stored->source;
            keepsAuthority = draft.authorityPem.trimmed().isEmpty();
        }
    }
    auto saving = _service->save(std::move(setup));
    const PosPaymentDevice saved = co_await std::move(saving);
    if (keepsAuthority) co_return saved;
    if (draft.authorityPem.trimmed().isEmpty()) {
        auto forget = _service->forgetCertificateAuthority(saved.id);
        co_await std::move(forget);
    } else {
        auto trust = _service->trustCertificateAuthority(saved.id, draft.authorityPem.trimmed());
        co_await std::move(trust);
    }
    co_return saved;
}

QCoro::Task<PaymentDeviceProbeResult> PaymentDeviceSetup::probe(PaymentDeviceDraft draft,
                                                                std::optional<QString> id) {
    PaymentDeviceProbeResult result;
    PosPaymentDevice device;
    try {
        device = draft.probeRecord(id);
    } catch (const std::exception& error) {
        result.message = result.reason = errorDisplayText(error);
        if (const auto* refusal = dynamic_cast<const AppException*>(&error))
            result.reasonText = refusal->text();
        co_return result;
    }
    std::optional<QString> authority;
    if (!draft.authorityPem.trimmed().isEmpty()) authority = draft.authorityPem.trimmed();
    auto probing = _service->probeDevice(std::move(device), std::move(authority));
    result = co_await std::move(probing);
    co_return result;
}

QCoro::Task<std::optional<PosPaymentDevice>> PaymentDeviceSetup::storedFor(DiscoveredPaymentDevice found) {
    auto listing = _service->devices();
    const std::vector<PosPaymentDevice> stored = co_await std::move(listing);
    const QString host = found.host.trimmed().toLower();
    for (const PosPaymentDevice& device : stored) {
        if (device.host.trimmed().toLower() == host && device.port == found.port) co_return device;
    }
    co_return std::nullopt;
}

} // namespace tpos
