#include "features/payments/models/payment_device_transaction.h"

#include "core/utils/bounded_json.h"
#include "core/utils/json_read.h"

#include <QRegularExpression>

namespace tpos {
namespace {

// The first present key's trimmed text; none when blank.
std::optional<QString> firstText(const Json& object, JsonRead::Keys keys) {
    for (const char* key : keys) {
        if (!object.contains(key)) continue;
        const std::optional<QString> text = JsonRead::asRawText(object[key]);
        if (!text) return std::nullopt;
        const QString trimmed = text->trimmed();
        return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
    }
    return std::nullopt;
}

} // namespace

QString paymentDeviceTransactionStatusName(PaymentDeviceTransactionStatus status) {
    switch (status) {
    case PaymentDeviceTransactionStatus::approved: return QStringLiteral("approved");
    case PaymentDeviceTransactionStatus::declined: return QStringLiteral("declined");
    case PaymentDeviceTransactionStatus::cancelled: return QStringLiteral("cancelled");
    case PaymentDeviceTransactionStatus::uncertain: break;
    }
    return QStringLiteral("uncertain");
}

PaymentDeviceTransactionStatus paymentDeviceTransactionStatusFromWord(const std::optional<QString>& word) {
    const QString text = word.value_or(QString()).trimmed().toLower();
    static const QStringList approved{"approved", "success", "succeeded", "paid", "completed"};
    static const QStringList declined{"declined", "failed", "rejected"};
    static const QStringList cancelled{"cancelled", "canceled"};
    if (approved.contains(text)) return PaymentDeviceTransactionStatus::approved;
    if (declined.contains(text)) return PaymentDeviceTransactionStatus::declined;
    if (cancelled.contains(text)) return PaymentDeviceTransactionStatus::cancelled;
    return PaymentDeviceTransactionStatus::uncertain;
}

PaymentDeviceTransactionResult PaymentDeviceTransactionResult::fromBridgeBody(const QByteArray& body,
                                                                              const QString& deviceId) {
    Json object = Json::object();
    // A body nested too deeply is no answer: the outcome is uncertain.
    const Json parsed = BoundedJson::parse(body);
    if (parsed.is_object())
        object = parsed.contains("data") && parsed["data"].is_object() ? parsed["data"] : parsed;

    PaymentDeviceTransactionResult result;
    result.deviceId = deviceId;
    result.status = paymentDeviceTransactionStatusFromWord(firstText(object, {"status", "result"}));
    result.transactionId = firstText(object, {"transaction_id", "reference", "id"});
    result.approvalCode = firstText(object, {"approval_code", "authorization_code"});
    static const QRegularExpression fourDigits(QStringLiteral("^\\d{4}$"));
    const std::optional<QString> last4 = firstText(object, {"last4", "card_last4"});
    if (last4 && fourDigits.match(*last4).hasMatch()) result.last4 = last4;
    result.provider = firstText(object, {"provider", "acquirer"});
    result.message = firstText(object, {"message"});
    return result;
}

PaymentDeviceException::PaymentDeviceException(QString code, QString message, bool uncertain)
    : _code(std::move(code)), _message(std::move(message)), _uncertain(uncertain),
      _what(_message.toStdString()) {}

PaymentDeviceException PaymentDeviceException::invalidAmount() {
    return {QStringLiteral("invalid_amount"), QStringLiteral("مبلغ عملية جهاز الدفع غير صالح")};
}
PaymentDeviceException PaymentDeviceException::methodNotLinked() {
    return {QStringLiteral("method_not_linked"), QStringLiteral("طريقة الدفع غير مربوطة بهذا الجهاز")};
}
PaymentDeviceException PaymentDeviceException::resultUncertain() {
    return {QStringLiteral("payment_result_uncertain"),
            QStringLiteral("تعذر تأكيد نتيجة جهاز الدفع. تحقق من الجهاز قبل إعادة المحاولة."), true};
}
PaymentDeviceException PaymentDeviceException::declined(const std::optional<QString>& message) {
    return {QStringLiteral("payment_declined"), message.value_or(QStringLiteral("رفض جهاز الدفع العملية"))};
}
PaymentDeviceException PaymentDeviceException::cancelled(const std::optional<QString>& message) {
    return {QStringLiteral("payment_cancelled"),
            message.value_or(QStringLiteral("تم إلغاء العملية من جهاز الدفع"))};
}
PaymentDeviceException PaymentDeviceException::cartSessionRequired() {
    return {QStringLiteral("cart_session_required"),
            QStringLiteral("تعذر تثبيت مرجع عملية جهاز الدفع. أعد فتح شاشة البيع.")};
}

} // namespace tpos
