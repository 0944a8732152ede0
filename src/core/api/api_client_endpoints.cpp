// The typed back-office requests of ApiClient: each fixes its method, path and, where the client
// builds it, its body.
#include "core/api/api_client.h"

#include "core/api/api_path.h"
#include "core/money/pos_money_contract.h"

namespace tpos {

namespace {

Json loginBody(const QString& deviceId, const QString& password, const QString& phone) {
    Json body = Json::object();
    body["phone_e164"] = phone;
    // The server accepts the secret under any of these names, depending on the account kind.
    body["password"] = password;
    body["pin"] = password;
    body["employee_pin"] = password;
    body["app_type"] = "pos";
    body["device_id"] = deviceId;
    return body;
}

Json provisionRegisterBody() {
    Json body = Json::object();
    body["name_ar"] = "نقطة بيع";
    body["name_en"] = "POS Register";
    body["register_code"] = nullptr;
    body["pos_mode"] = "hybrid";
    body["allow_offline"] = true;
    body["require_shift"] = true;
    body["settings_json"] = Json::object();
    return body;
}

Json provisionDeviceBody(const QString& deviceCode, const std::optional<QString>& registerCode,
                         const Json& registerId) {
    Json body = Json::object();
    body["device_code"] = deviceCode;
    body["device_name"] = "Tarvelo POS Device";
    body["device_type"] = "terminal";
    body["platform"] = "desktop";
    body["app_version"] = nullptr;
    body["pos_mode"] = "hybrid";
    body["register_id"] = registerId;
    body["register_code"] = registerCode ? Json(*registerCode) : Json(nullptr);
    body["settings_json"] = Json::object();
    return body;
}

Json openShiftBody(const Json& employeeId, const QString& localShiftId, std::int64_t openingCashFils) {
    Json body = Json::object();
    body["opening_cash_fils"] = openingCashFils;
    body["employee_id"] = employeeId;
    body["cashier_id"] = employeeId;
    body["notes"] = nullptr;
    body["local_id"] = localShiftId;
    body["local_offline_uuid"] = localShiftId;
    return body;
}

Json closeShiftBody(std::int64_t closingCashFils, const Json& employeeId,
                    const std::optional<QString>& notes) {
    Json body = Json::object();
    body["closing_cash_fils"] = closingCashFils;
    body["employee_id"] = employeeId;
    body["cashier_id"] = employeeId;
    body["notes"] = notes ? Json(*notes) : Json(nullptr);
    return body;
}

Json paymentMethodBody(const QString& nameAr, const QString& nameEn) {
    Json body = Json::object();
    body["name_ar"] = nameAr;
    body["name_en"] = nameEn;
    return body;
}

} // namespace

QString ApiClient::openShiftPath(const QString& registerId) {
    return QStringLiteral("/api/pos/registers/") + ApiPath::segment(registerId) +
           QStringLiteral("/open-shift");
}

QString ApiClient::closeShiftPath(const QString& shiftId) {
    return QStringLiteral("/api/pos/shifts/") + ApiPath::segment(shiftId) + QStringLiteral("/close");
}

QString ApiClient::productBarcodePath(const QString& code) {
    return QStringLiteral("/api/pos/products/barcode/") + ApiPath::segment(code);
}

QString ApiClient::acceptOnlineOrderPath(std::int64_t orderId) {
    return QStringLiteral("/api/pos/online-orders/%1/accept").arg(orderId);
}

QString ApiClient::rejectOnlineOrderPath(std::int64_t orderId) {
    return QStringLiteral("/api/pos/online-orders/%1/reject").arg(orderId);
}

QCoro::Task<ApiEnvelope> ApiClient::login(QString deviceId, QString password, QString phone) {
    return postEnvelope(QStringLiteral("/api/auth/login"), loginBody(deviceId, password, phone));
}

QCoro::Task<ApiEnvelope> ApiClient::refreshDeviceToken(Json body) {
    return postEnvelope(QStringLiteral("/api/auth/refresh-device-token"), std::move(body));
}

QCoro::Task<ApiEnvelope> ApiClient::fetchPosBootstrap() {
    return getEnvelope(QStringLiteral("/api/pos/bootstrap"));
}

QCoro::Task<ApiEnvelope> ApiClient::validatePosContext() {
    return getEnvelope(QStringLiteral("/api/pos/context"));
}

QCoro::Task<ApiEnvelope> ApiClient::fetchPosRegisters() {
    return getEnvelope(QStringLiteral("/api/pos/registers"));
}

QCoro::Task<ApiEnvelope> ApiClient::provisionPosRegister() {
    return postEnvelope(QStringLiteral("/api/pos/registers/provision"), provisionRegisterBody());
}

QCoro::Task<ApiEnvelope> ApiClient::provisionPosDevice(QString deviceCode,
                                                       std::optional<QString> registerCode, Json registerId) {
    return postEnvelope(QStringLiteral("/api/pos/devices/provision"),
                        provisionDeviceBody(deviceCode, registerCode, registerId));
}

QCoro::Task<ApiEnvelope> ApiClient::openShift(Json employeeId, QString localShiftId,
                                              std::int64_t openingCashFils, QString registerId) {
    return postEnvelope(openShiftPath(registerId), openShiftBody(employeeId, localShiftId, openingCashFils));
}

QCoro::Task<ApiEnvelope> ApiClient::closeShift(std::int64_t closingCashFils, Json employeeId,
                                               std::optional<QString> notes, QString shiftId) {
    return postEnvelope(closeShiftPath(shiftId), closeShiftBody(closingCashFils, employeeId, notes));
}

QCoro::Task<ApiEnvelope> ApiClient::createPosPaymentMethod(QString nameAr, QString nameEn) {
    return postEnvelope(QStringLiteral("/api/pos/payment-methods"), paymentMethodBody(nameAr, nameEn));
}

QCoro::Task<ApiEnvelope> ApiClient::fetchProductByBarcode(QString code) {
    return getEnvelope(productBarcodePath(code));
}

QCoro::Task<ApiEnvelope> ApiClient::redeemCoupon(Json body) {
    return postEnvelope(QStringLiteral("/api/pos/coupons/redeem"), std::move(body));
}

QCoro::Task<ApiEnvelope> ApiClient::pullPosSync(std::optional<QString> cursor) {
    Query query;
    if (cursor && !cursor->trimmed().isEmpty()) query.emplace_back(QStringLiteral("cursor"), *cursor);
    return getEnvelope(QStringLiteral("/api/pos/sync/pull"), std::move(query));
}

QCoro::Task<ApiEnvelope> ApiClient::pushPosSync(Json body) {
    // Amounts travel as fils; a decimal alias beside its twin would let the server read either.
    // A failed check throws here and nothing is sent.
    Json canonical = PosMoneyContract::canonicalize(body);
    PosMoneyContract::assertCanonical(canonical);
    return postEnvelope(QStringLiteral("/api/pos/sync/push"), std::move(canonical));
}

} // namespace tpos
