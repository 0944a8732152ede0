#include "shared/services/payments/payment_device_service.h"

#include "core/errors/app_exception.h"
#include "core/money/fils_money.h"
#include "core/utils/json_read.h"
#include "core/utils/uuid.h"

#include <QNetworkProxy>
#include <QNetworkReply>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTimer>
#include <algorithm>
#include <qcoronetworkreply.h>

namespace tpos {

struct PaymentDeviceService::BridgeReply {
    std::optional<int> status; // none when no answer came back
    QByteArray body;
    QString errorText; // empty on success
    bool limitReached = false;

    bool succeeded() const { return status && *status >= 200 && *status <= 299 && errorText.isEmpty(); }
};

namespace {

const char* const timedOutProperty = "tpos_timed_out";
const char* const limitProperty = "tpos_limit_reached";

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

PaymentDeviceService::PaymentDeviceService(std::shared_ptr<OfflineStore> store, Timeouts timeouts)
    : _store(std::move(store)), _timeouts(timeouts), _http(std::make_unique<QNetworkAccessManager>()) {
    // The bridge is on the shop's own network; its token never goes through a proxy.
    _http->setProxy(QNetworkProxy::NoProxy);
}

PaymentDeviceService::~PaymentDeviceService() = default;

QCoro::Task<std::vector<PosPaymentDevice>> PaymentDeviceService::devices() {
    const std::vector<Json> records = co_await _store->getAll(PosPaymentDevice::collection);
    std::vector<PosPaymentDevice> devices;
    for (const Json& record : records) {
        PosPaymentDevice device = PosPaymentDevice::fromJson(record);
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
    const QString name = setup.name.trimmed();
    const QString host = PosPaymentDevice::normalizeHost(setup.host);
    if (name.isEmpty()) throw AppException(QStringLiteral("اسم جهاز الدفع مطلوب"), AppExceptionType::validation);
    if (setup.port < 1 || setup.port > 65535) {
        throw AppException(QStringLiteral("منفذ جهاز الدفع غير صالح"), AppExceptionType::validation);
    }
    const QString scheme = setup.scheme.trimmed().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        throw AppException(QStringLiteral("بروتوكول جهاز الدفع غير صالح"), AppExceptionType::validation);
    }

    const std::vector<PosPaymentDevice> listed = co_await devices();
    PosPaymentDevice device;
    if (setup.id && !setup.id->isEmpty()) {
        device.id = *setup.id;
    } else {
        // Saving a scanned address again updates the device already kept for it.
        const auto same = std::find_if(listed.begin(), listed.end(), [&](const PosPaymentDevice& other) {
            return other.host.trimmed().toLower() == host.toLower() && other.port == setup.port;
        });
        device.id = same != listed.end() ? same->id : uuidV4();
    }
    device.name = name;
    device.host = host;
    device.port = setup.port;
    device.scheme = scheme;
    device.basePath = PosPaymentDevice::normalizeBasePath(setup.basePath);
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
    co_await _store->remove(PosPaymentDevice::collection, id);
    co_await _store->remove(certificateCollection, id);
}

QCoro::Task<> PaymentDeviceService::trustCertificateAuthority(QString deviceId, QString pem) {
    if (QSslCertificate::fromData(pem.toUtf8(), QSsl::Pem).isEmpty()) {
        throw AppException(QStringLiteral("شهادة جهاز الدفع غير صالحة"), AppExceptionType::validation);
    }
    Json record = Json::object();
    record["pem"] = pem;
    co_await _store->put(certificateCollection, deviceId, record);
}

QCoro::Task<PaymentDeviceService::BridgeReply> PaymentDeviceService::call(
    PosPaymentDevice device, QByteArray method, QString path, std::optional<QByteArray> body,
    std::optional<std::chrono::milliseconds> limit) {
    QNetworkRequest request(device.uri(path));
    request.setRawHeader("Accept", "application/json");
    if (device.apiToken) request.setRawHeader("Authorization", "Bearer " + device.apiToken->toUtf8());
    if (body) request.setRawHeader("Content-Type", "application/json");
    // A fresh connection per call: a kept-alive one that the bridge closed could make the client
    // send a charge twice.
    request.setRawHeader("Connection", "close");
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    if (device.scheme == QLatin1String("https")) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        const std::optional<Json> trusted = co_await _store->get(certificateCollection, device.id);
        if (trusted) {
            QList<QSslCertificate> authorities = tls.caCertificates();
            const QString pem = JsonRead::text(*trusted, {"pem"}).value_or(QString());
            authorities += QSslCertificate::fromData(pem.toUtf8(), QSsl::Pem);
            tls.setCaCertificates(authorities);
        }
        request.setSslConfiguration(tls);
    }

    QNetworkReply* reply = _http->sendCustomRequest(request, method, body.value_or(QByteArray()));
    // Until the request is sent the connect and send limits apply; afterwards the receive limit,
    // counted from the last byte that moved.
    auto* idle = new QTimer(reply);
    idle->setSingleShot(true);
    QObject::connect(idle, &QTimer::timeout, reply, [reply] {
        reply->setProperty(timedOutProperty, true);
        reply->abort();
    });
    const auto receive = _timeouts.receive;
    QObject::connect(reply, &QNetworkReply::uploadProgress, idle, [idle, receive](qint64 sent, qint64 total) {
        if (sent == total) idle->start(receive);
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress, idle, [idle, receive] { idle->start(receive); });
    idle->start(_timeouts.connect + _timeouts.send);
    if (limit) {
        auto* overall = new QTimer(reply);
        overall->setSingleShot(true);
        QObject::connect(overall, &QTimer::timeout, reply, [reply] {
            reply->setProperty(limitProperty, true);
            reply->abort();
        });
        overall->start(*limit);
    }
    co_await reply;

    BridgeReply result;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid()) result.status = status.toInt();
    if (reply->isOpen()) result.body = reply->readAll();
    result.limitReached = reply->property(limitProperty).toBool();
    if (reply->property(timedOutProperty).toBool()) {
        result.errorText = QStringLiteral("Connection timeout");
    } else if (reply->error() != QNetworkReply::NoError) {
        result.errorText = reply->errorString();
    }
    if (result.limitReached) result.status.reset();
    reply->deleteLater();
    co_return result;
}

QCoro::Task<PaymentDeviceProbeResult> PaymentDeviceService::probeDevice(PosPaymentDevice device) {
    PaymentDeviceProbeResult result;
    try {
        const QByteArray method("GET");
        const QString path = QStringLiteral("/health");
        const std::optional<QByteArray> noBody;
        const std::optional<std::chrono::milliseconds> limit = _timeouts.probeLimit;
        auto task = call(device, method, path, noBody, limit);
        const BridgeReply reply = co_await std::move(task);
        if (reply.succeeded()) {
            result.ok = true;
            result.message = QStringLiteral("تم الاتصال بوسيط جهاز الدفع بنجاح");
            co_return result;
        }
        QString reason;
        if (reply.limitReached) {
            reason = QStringLiteral("انتهت مهلة الاختبار (%1 ثوانٍ)").arg(_timeouts.probeLimit.count() / 1000.0);
        } else if (reply.status) {
            reason = QStringLiteral("HTTP %1").arg(*reply.status);
        } else {
            reason = reply.errorText;
        }
        result.message = QStringLiteral("تعذر الاتصال بوسيط جهاز الدفع: ") + reason;
    } catch (const std::exception& error) {
        result.message = QStringLiteral("تعذر الاتصال بوسيط جهاز الدفع: ") + errorDisplayText(error);
    }
    co_return result;
}

QCoro::Task<PaymentDeviceTransactionResult> PaymentDeviceService::charge(ChargeRequest request) {
    if (request.amountFils < 1) throw PaymentDeviceException::invalidAmount();
    if (!request.device.supports(request.paymentMethod)) throw PaymentDeviceException::methodNotLinked();

    const QByteArray body = QByteArray::fromStdString(chargeBody(request).dump());
    BridgeReply reply;
    try {
        const QByteArray method("POST");
        const QString path = QStringLiteral("/payments");
        const std::optional<QByteArray> payload = body;
        const std::optional<std::chrono::milliseconds> noLimit;
        auto task = call(request.device, method, path, payload, noLimit);
        reply = co_await std::move(task);
    } catch (...) {
        // Whatever went wrong, the terminal may already have charged the card.
        throw PaymentDeviceException::resultUncertain();
    }
    const bool answered = reply.status.has_value();
    const bool succeeded = reply.succeeded();
    // A body is only worth reading when the bridge answered; a broken transfer tells nothing.
    if (!answered || (!succeeded && reply.status && *reply.status >= 200 && *reply.status <= 299)) {
        throw PaymentDeviceException::resultUncertain();
    }
    PaymentDeviceTransactionResult result = PaymentDeviceTransactionResult::fromBridgeBody(reply.body, request.device.id);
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
        return std::make_shared<PaymentDeviceService>(container.read(offlineStoreProvider));
    }};

} // namespace tpos
