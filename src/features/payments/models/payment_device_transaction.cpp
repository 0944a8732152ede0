#include "features/payments/models/payment_device_transaction.h"

#include "core/errors/secret_text.h"
#include "core/localization/translation_table.h"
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

// The bridge's words may echo the device's token: it never reaches the screen.
PaymentDeviceException::PaymentDeviceException(QString code, QString message, bool uncertain)
    : _code(std::move(code)), _message(SecretText::redact(message)), _uncertain(uncertain),
      _what(_message.toStdString()) {}

PaymentDeviceException::PaymentDeviceException(QString code, TableText text, bool uncertain)
    : PaymentDeviceException(std::move(code), text.in(QStringLiteral("ar")), uncertain) {
    for (auto& field : text.fields)
        field.second = SecretText::redact(field.second);
    _text = std::move(text);
}

namespace {

PaymentDeviceException deviceRefusal(const char* code, const char* textKey, bool uncertain = false) {
    return PaymentDeviceException(QString::fromLatin1(code), TableText{textKey}, uncertain);
}

// The device's own words where it gave them, else the table's.
PaymentDeviceException deviceAnswer(const char* code, const std::optional<QString>& message,
                                    const char* textKey) {
    if (message) return PaymentDeviceException(QString::fromLatin1(code), *message);
    return deviceRefusal(code, textKey);
}

} // namespace

PaymentDeviceException PaymentDeviceException::invalidAmount() {
    return deviceRefusal("invalid_amount", screenKey("paymentDeviceAmountInvalid"));
}
PaymentDeviceException PaymentDeviceException::methodNotLinked() {
    return deviceRefusal("method_not_linked", screenKey("paymentDeviceMethodNotLinked"));
}
PaymentDeviceException PaymentDeviceException::resultUncertain() {
    return deviceRefusal("payment_result_uncertain", screenKey("paymentDeviceResultUncertain"), true);
}
PaymentDeviceException PaymentDeviceException::declined(const std::optional<QString>& message) {
    return deviceAnswer("payment_declined", message, screenKey("paymentDeviceDeclined"));
}
PaymentDeviceException PaymentDeviceException::cancelled(const std::optional<QString>& message) {
    return deviceAnswer("payment_cancelled", message, screenKey("paymentDeviceCancelled"));
}
PaymentDeviceException PaymentDeviceException::cartSessionRequired() {
    return deviceRefusal("cart_session_required", screenKey("paymentDeviceCartSession"));
}

} // namespace tpos
