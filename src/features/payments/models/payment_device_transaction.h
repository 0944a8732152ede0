#pragma once

#include "core/localization/translation_table.h"
#include "core/utils/json.h"
#include "features/payments/models/pos_payment_device.h"

#include <QString>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>

namespace tpos {

enum class PaymentDeviceTransactionStatus { approved, declined, cancelled, uncertain };

QString paymentDeviceTransactionStatusName(PaymentDeviceTransactionStatus status);
// A bridge's status word; anything unknown (or none) is uncertain: the card may have been charged.
PaymentDeviceTransactionStatus paymentDeviceTransactionStatusFromWord(const std::optional<QString>& word);

// One charge to send to a terminal. The idempotency key names the attempt: asking again with the
// same key gets that attempt's outcome, never a second charge.
struct PaymentDeviceChargeRequest {
    std::int64_t amountFils = 0;
    PosPaymentDevice device;
    QString idempotencyKey;
    QString paymentMethod;
    QString posDeviceId;
    QString registerId;
};

// What a bridge answered about one charge.
struct PaymentDeviceTransactionResult {
    PaymentDeviceTransactionStatus status = PaymentDeviceTransactionStatus::uncertain;
    QString deviceId;
    std::optional<QString> transactionId;
    std::optional<QString> approvalCode;
    std::optional<QString> last4;
    std::optional<QString> provider;
    std::optional<QString> message;

    // Reads a bridge answer body ("data" object first); a body that is no object counts as empty.
    static PaymentDeviceTransactionResult fromBridgeBody(const QByteArray& body, const QString& deviceId);
};

// A charge that did not end approved. `uncertain` marks an outcome to settle on the terminal.
class PaymentDeviceException : public std::exception {
public:
    PaymentDeviceException(QString code, QString message, bool uncertain = false);
    // Worded by the translation table; the message is its Arabic.
    PaymentDeviceException(QString code, TableText text, bool uncertain = false);

    static PaymentDeviceException invalidAmount();
    static PaymentDeviceException methodNotLinked();
    static PaymentDeviceException resultUncertain();
    static PaymentDeviceException declined(const std::optional<QString>& message);
    static PaymentDeviceException cancelled(const std::optional<QString>& message);
    static PaymentDeviceException cartSessionRequired();

    const QString& code() const { return _code; }
    const QString& message() const { return _message; }
    bool uncertain() const { return _uncertain; }
    // The table's wording, for a screen to read in its own language; none for a device's own text.
    const std::optional<TableText>& text() const { return _text; }
    const char* what() const noexcept override { return _what.c_str(); }

private:
    QString _code;
    QString _message;
    bool _uncertain;
    std::optional<TableText> _text;
    std::string _what;
};

struct PaymentDeviceProbeResult {
    bool ok = false;
    // The test's one-line summary in Arabic, as the bridge's set-up notes word it, for logs and
    // diagnostics only: a screen words the result itself from the fields below, in its language.
    QString message;
    // Why a test failed, for a screen to say in its own language: the bridge's status ("HTTP 503")
    // or the connection's error text; or, for a test that ran out of time, its limit in seconds.
    QString reason;
    // The same, when the terminal refused the test itself with a text of its table (an address
    // that is none): a screen reads it in its own language in place of `reason`.
    std::optional<TableText> reasonText;
    std::optional<double> timeLimitSeconds;
};

} // namespace tpos
