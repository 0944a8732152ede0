#include "features/payments/models/payment_state_machine.h"

#include <QHash>
#include <QRegularExpression>

namespace tpos {

namespace {

std::optional<QString> trimmedOrNone(const std::optional<QString>& text) {
    if (!text) return std::nullopt;
    QString trimmed = text->trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    return trimmed;
}

bool isFourDigits(const QString& text) {
    if (text.size() != 4) return false;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    }
    return true;
}

} // namespace

QString PaymentStateMachine::normalizeMethod(const QString& text) {
    const QString key = text.trimmed().toLower().replace(QLatin1Char(' '), QLatin1Char('_'));
    static const QHash<QString, QString> known = {
        {QStringLiteral("cash"), PaymentMethodCode::cash},
        {QStringLiteral("cash_pos"), PaymentMethodCode::cash},
        {QStringLiteral("نقدي"), PaymentMethodCode::cash},
        {QStringLiteral("knet"), PaymentMethodCode::knet},
        {QStringLiteral("كي_نت"), PaymentMethodCode::knet},
        {QStringLiteral("كي-نت"), PaymentMethodCode::knet},
        {QStringLiteral("card"), PaymentMethodCode::card},
        {QStringLiteral("visa"), PaymentMethodCode::card},
        {QStringLiteral("mastercard"), PaymentMethodCode::card},
        {QStringLiteral("master_card"), PaymentMethodCode::card},
        {QStringLiteral("mixed"), PaymentMethodCode::mixed},
        {QStringLiteral("split"), PaymentMethodCode::mixed},
        {QStringLiteral("other"), PaymentMethodCode::other},
        {QStringLiteral("manual"), PaymentMethodCode::other},
        {QStringLiteral("custom"), PaymentMethodCode::other},
    };
    if (const auto it = known.constFind(key); it != known.constEnd()) return *it;
    static const QRegularExpression customCode(QStringLiteral("^[a-z0-9_]{1,50}$"));
    if (customCode.match(key).hasMatch()) return key;
    return PaymentMethodCode::other;
}

PaymentCapture PaymentStateMachine::multiple(const std::vector<PaymentAllocation>& lines, Fils invoiceTotal) {
    if (invoiceTotal < 1) throw PaymentValidationException(QStringLiteral("invalid_invoice_total"));
    if (lines.empty()) throw PaymentValidationException(QStringLiteral("payment_method_required"));

    PaymentCapture capture;
    Fils amountSum = 0;
    bool amountSumOverflowed = false;
    bool receivedOverflowed = false;
    for (const PaymentAllocation& line : lines) {
        const QString method = normalizeMethod(line.method);
        if (method == PaymentMethodCode::mixed || line.amount < 1)
            throw PaymentValidationException(QStringLiteral("invalid_split_amount"));
        const bool isCash = method == PaymentMethodCode::cash;

        const std::optional<QString> last4 = isCash ? std::nullopt : trimmedOrNone(line.last4);
        if (last4 && !isFourDigits(*last4))
            throw PaymentValidationException(QStringLiteral("manual_payment_last4_invalid"));

        const Fils received = isCash ? line.cashReceived.value_or(line.amount) : line.amount;
        if (received < line.amount)
            throw PaymentValidationException(QStringLiteral("cash_received_less_than_total"));
        const Fils change = isCash ? received - line.amount : 0;

        PosPayment payment;
        payment.method = method;
        payment.amountFils = line.amount;
        payment.label = trimmedOrNone(line.label);
        if (isCash) payment.cashReceivedFils = received;
        payment.changeFils = change;
        payment.manualPaymentLast4 = last4;
        payment.manualPaymentNote = trimmedOrNone(line.note);

        // Typed-in amounts can be anything; a sum that does not fit in fils cannot match the total,
        // and a received total that does not fit is no real tender.
        amountSumOverflowed =
            amountSumOverflowed || __builtin_add_overflow(amountSum, line.amount, &amountSum);
        receivedOverflowed = receivedOverflowed ||
                             __builtin_add_overflow(capture.paidTotal, received, &capture.paidTotal) ||
                             __builtin_add_overflow(capture.changeTotal, change, &capture.changeTotal);
        if (!capture.manualLast4) capture.manualLast4 = payment.manualPaymentLast4;
        if (!capture.manualNote) capture.manualNote = payment.manualPaymentNote;
        capture.payments.push_back(std::move(payment));
    }
    if (amountSumOverflowed || amountSum != invoiceTotal)
        throw PaymentValidationException(QStringLiteral("split_total_mismatch"));
    if (receivedOverflowed) throw PaymentValidationException(QStringLiteral("invalid_split_amount"));

    capture.method =
        capture.payments.size() == 1 ? capture.payments.front().method : PaymentMethodCode::mixed;
    return capture;
}

} // namespace tpos
