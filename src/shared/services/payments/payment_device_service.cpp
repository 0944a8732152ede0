#include "shared/services/payments/payment_device_service.h"

#include "core/errors/app_exception.h"
#include "core/errors/secret_text.h"
#include "core/localization/translation_table.h"
#include "core/money/fils_money.h"
#include "core/utils/json_read.h"
#include "core/utils/uuid.h"

#include <QSslCertificate>
#include <algorithm>

namespace tpos {

namespace {

Json chargeBody(const PaymentDeviceService::ChargeRequest& request) {
    Json body = Json::object();
    body["idempotency_key"] = request.idempotencyKey;
    body["reference"] = request.idempotencyKey;
    body["amount_fils"] = request.amountFils;
    body["amount"] = FilsMoney::formatKwdValue(request.amountFils);
    body["currency"] = "KWD";
    body["payment_method"] = request.paymentMethod;
    body["register_id"] = request.registerId;
    body["pos_device_id"] = request.posDeviceId;
    return body;
}

} // namespace

PaymentDeviceService::PaymentDeviceService(std::shared_ptr<OfflineStore> store)
    : PaymentDeviceService(std::move(store), Timeouts()) {}

PaymentDeviceService::PaymentDeviceService(std::shared_ptr<OfflineStore> store, Timeouts timeouts,
                                           ActiveEmployeeSource setUpBy)
    : _store(std::move(store)), _timeouts(timeouts), _setUpBy(std::move(setUpBy)) {}

void PaymentDeviceService::requireSetupPermission() const {
    requireEmployeePermission(_setUpBy, EmployeePermission::accessSettings, setupPermissionRequired,
                              screenKey("permissionRefusedPaymentDevices"));
}

PaymentDeviceService::~PaymentDeviceService() = default;

QCoro::Task<std::vector<PosPaymentDevice>> PaymentDeviceService::devices() {
    const std::vector<Json> records = co_await _store->getAll(PosPaymentDevice::collection);
    std::vector<PosPaymentDevice> devices;
    for (const Json& record : records) {
        PosPaymentDevice device;
        try {
            device = PosPaymentDevice::fromJson(record);
        } catch (const JsonTypeError&) {
            continue; // a damaged record must not take every other terminal down with it
        }
        if (!device.isActive || device.id.isEmpty() || device.name.trimmed().isEmpty() ||
            device.host.trimmed().isEmpty() || device.port <= 0) {
            continue;
        }
        devices.push_back(std::move(device));
    }
    std::stable_sort(devices.begin(), devices.end(),
                     [](const PosPaymentDevice& a, const PosPaymentDevice& b) { return a.name < b.name; });
    co_return devices;
}

QCoro::Task<std::optional<PosPaymentDevice>> PaymentDeviceService::deviceForMethod(QString method) {
    const std::vector<PosPaymentDevice> all = co_await devices();
    for (const PosPaymentDevice& device : all) {
        if (device.supports(method)) co_return device;
    }
    co_return std::nullopt;
}

QCoro::Task<PosPaymentDevice> PaymentDeviceService::save(DeviceSetup setup) {
    requireSetupPermission();
    const QString name = setup.name.trimmed();
    PosPaymentDevice::normalizeHost(setup.host);
    if (name.isEmpty())
        throw AppException(TableText{screenKey("paymentDeviceNameRequired")}, AppExceptionType::validation,
                           std::nullopt, nameRequired);
    // A port or a path typed with the host is the port or the API path, and must be the setup's when
    // that names another.
    const PosPaymentDevice::Address address = PosPaymentDevice::readAddress(
        setup.host, setup.port != 0 ? QString::number(setup.port) : QString(), setup.basePath);
    const QString host = address.host;
    const QString scheme = setup.scheme.trimmed().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        throw AppException(TableText{screenKey("paymentDeviceSchemeInvalid")}, AppExceptionType::validation,
                           std::nullopt, schemeInvalid);
    }

    const std::vector<PosPaymentDevice> listed = co_await devices();
    PosPaymentDevice device;
    if (setup.id && !setup.id->isEmpty()) {
        device.id = *setup.id;
    } else {
        // Saving a scanned address again updates the device already kept for it.
        const auto same = std::find_if(listed.begin(), listed.end(), [&](const PosPaymentDevice& other) {
            return other.host.trimmed().toLower() == host.toLower() && other.port == address.port;
        });
        device.id = same != listed.end() ? same->id : uuidV4();
    }
    device.name = name;
    device.host = host;
    device.port = address.port;
    device.scheme = scheme;
    device.basePath = address.basePath;
    const QString token = setup.apiToken.value_or(QString()).trimmed();
    if (!token.isEmpty()) device.apiToken = token;
    device.paymentMethods = PosPaymentDevice::linkableMethods(setup.paymentMethods);
    device.source = setup.source;
    device.isActive = true;

    // Each method is taken by at most one terminal: the new device takes it over.
    for (PosPaymentDevice other : listed) {
        if (other.id == device.id || !other.paymentMethods.intersects(device.paymentMethods)) continue;
        other.paymentMethods.subtract(device.paymentMethods);
        const Json record = other.toJson();
        co_await _store->put(PosPaymentDevice::collection, other.id, record);
    }
    const Json record = device.toJson();
    co_await _store->put(PosPaymentDevice::collection, device.id, record);
    co_return device;
}

QCoro::Task<> PaymentDeviceService::remove(QString id) {
    requireSetupPermission();
    co_await _store->remove(PosPaymentDevice::collection, id);
    co_await _store->remove(certificateCollection, id);
}

bool PaymentDeviceService::isCertificateAuthority(const QString& pem) {
    return !QSslCertificate::fromData(pem.toUtf8(), QSsl::Pem).isEmpty();
}

QCoro::Task<std::optional<QString>> PaymentDeviceService::certificateAuthority(QString deviceId) {
    const std::optional<Json> trusted = co_await _store->get(certificateCollection, deviceId);
    if (!trusted) co_return std::nullopt;
    co_return JsonRead::text(*trusted, {"pem"});
}

QCoro::Task<> PaymentDeviceService::forgetCertificateAuthority(QString deviceId) {
    requireSetupPermission();
    co_await _store->remove(certificateCollection, deviceId);
}

QCoro::Task<> PaymentDeviceService::trustCertificateAuthority(QString deviceId, QString pem) {
    requireSetupPermission();
    if (!isCertificateAuthority(pem)) {
        throw AppException(TableText{screenKey("paymentDeviceCertificateInvalid")},
                           AppExceptionType::validation, std::nullopt, certificateInvalid);
    }
    Json record = Json::object();
    record["pem"] = pem;
    co_await _store->put(certificateCollection, deviceId, record);
}

QCoro::Task<PaymentBridgeRequest> PaymentDeviceService::bridgeRequest(PosPaymentDevice device,
                                                                      QByteArray method, QString path,
                                                                      std::optional<QString> authorityPem) {
    PaymentBridgeRequest request;
    request.method = method;
    request.url = device.uri(path);
    request.headers.append(qMakePair(QByteArray("Accept"), QByteArray("application/json")));
    if (device.apiToken)
        request.headers.append(qMakePair(QByteArray("Authorization"), "Bearer " + device.apiToken->toUtf8()));
    if (device.scheme == QLatin1String("https") && authorityPem) {
        request.extraAuthorities = QSslCertificate::fromData(authorityPem->toUtf8(), QSsl::Pem);
    } else if (device.scheme == QLatin1String("https")) {
        const std::optional<Json> trusted = co_await _store->get(certificateCollection, device.id);
        if (trusted) {
            const QString pem = JsonRead::text(*trusted, {"pem"}).value_or(QString());
            request.extraAuthorities = QSslCertificate::fromData(pem.toUtf8(), QSsl::Pem);
        }
    }
    co_return request;
}

QCoro::Task<PaymentDeviceProbeResult> PaymentDeviceService::probeDevice(PosPaymentDevice device,
                                                                        std::optional<QString> authorityPem) {
    // A bridge may echo the token in its answer: known while it is asked, it is blanked there.
    const SecretText::Held token(device.apiToken.value_or(QString()));
    PaymentDeviceProbeResult result;
    try {
        const QByteArray method("GET");
        const QString path = QStringLiteral("/health");
        auto building = bridgeRequest(device, method, path, std::move(authorityPem));
        PaymentBridgeRequest request = co_await std::move(building);
        request.overallLimit = _timeouts.probeLimit;
        auto sending = sendPaymentBridgeRequest(std::move(request), _timeouts.bridge);
        const PaymentBridgeResponse reply = co_await std::move(sending);
        if (reply.succeeded()) {
            result.ok = true;
            result.message = QStringLiteral("تم الاتصال بوسيط جهاز الدفع بنجاح");
            co_return result;
        }
        QString reason;
        if (reply.limitReached) {
            result.timeLimitSeconds = _timeouts.probeLimit.count() / 1000.0;
            reason = QStringLiteral("انتهت مهلة الاختبار (%1 ثوانٍ)").arg(*result.timeLimitSeconds);
        } else if (reply.status) {
            reason = result.reason = QStringLiteral("HTTP %1").arg(*reply.status);
        } else {
            reason = result.reason = SecretText::redact(reply.error);
        }
        result.message = QStringLiteral("تعذر الاتصال بوسيط جهاز الدفع: ") + reason;
    } catch (const std::exception& error) {
        result.reason = errorDisplayText(error);
        if (const auto* refusal = dynamic_cast<const AppException*>(&error))
            result.reasonText = refusal->text();
        result.message = QStringLiteral("تعذر الاتصال بوسيط جهاز الدفع: ") + result.reason;
    }
    co_return result;
}

QCoro::Task<PaymentDeviceTransactionResult> PaymentDeviceService::charge(ChargeRequest request) {
    if (request.amountFils < 1) throw PaymentDeviceException::invalidAmount();
    if (!request.device.supports(request.paymentMethod)) throw PaymentDeviceException::methodNotLinked();
    const SecretText::Held token(request.device.apiToken.value_or(QString()));

    const QByteArray body = QByteArray::fromStdString(chargeBody(request).dump());
    PaymentBridgeResponse reply;
    try {
        const QByteArray method("POST");
        const QString path = QStringLiteral("/payments");
        auto building = bridgeRequest(request.device, method, path);
        PaymentBridgeRequest bridge = co_await std::move(building);
        bridge.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
        bridge.body = body;
        auto sending = sendPaymentBridgeRequest(std::move(bridge), _timeouts.bridge);
        reply = co_await std::move(sending);
    } catch (...) {
        // Whatever went wrong, the terminal may already have charged the card.
        throw PaymentDeviceException::resultUncertain();
    }
    // No connection, so no request: the terminal cannot have charged the card. A retry is a new
    // charge and may go at once.
    if (!reply.status && !reply.requestSent)
        throw PaymentDeviceException(
            QStringLiteral("payment_device_unreachable"),
            TableText{screenKey("paymentDeviceUnreachable"), {{"{error}", reply.error}}});
    const bool succeeded = reply.succeeded();
    // Without a complete answer nothing is known: the card may have been charged.
    if (!reply.status) throw PaymentDeviceException::resultUncertain();
    PaymentDeviceTransactionResult result =
        PaymentDeviceTransactionResult::fromBridgeBody(reply.body, request.device.id);
    switch (result.status) {
    case PaymentDeviceTransactionStatus::approved:
        if (succeeded) co_return result;
        break;
    case PaymentDeviceTransactionStatus::declined: throw PaymentDeviceException::declined(result.message);
    case PaymentDeviceTransactionStatus::cancelled: throw PaymentDeviceException::cancelled(result.message);
    case PaymentDeviceTransactionStatus::uncertain: break;
    }
    throw PaymentDeviceException::resultUncertain();
}

const Provider<PaymentDeviceService> paymentDeviceServiceProvider{
    "paymentDeviceService", [](ProviderContainer& container) {
        return std::make_shared<PaymentDeviceService>(container.read(offlineStoreProvider),
                                                      PaymentDeviceService::Timeouts(),
                                                      activeEmployeeSource(container));
    }};

} // namespace tpos
