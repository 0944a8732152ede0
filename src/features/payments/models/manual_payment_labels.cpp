#include "features/payments/models/manual_payment_labels.h"

namespace tpos {

namespace {

QString pick(const AppLocalizations& texts, const QString& arabic, const QString& english) {
    // A regional code such as ar_KW is still Arabic.
    const QString language =
        texts.languageCode().section(QLatin1Char('_'), 0, 0).section(QLatin1Char('-'), 0, 0);
    return language == QLatin1String("ar") ? arabic : english;
}

} // namespace

QString ManualPaymentLabels::invalidLast4(const AppLocalizations& texts) {
    return pick(texts, QStringLiteral("آخر 4 أرقام يجب أن تكون 4 أرقام بالضبط أو اتركها فارغة."),
                QStringLiteral("Last 4 digits must be exactly 4 digits, or leave it blank."));
}

QString ManualPaymentLabels::last4(const AppLocalizations& texts) {
    return pick(texts, QStringLiteral("آخر 4 أرقام اختياري"), QStringLiteral("Optional last 4 digits"));
}

QString ManualPaymentLabels::note(const AppLocalizations& texts) {
    return pick(texts, QStringLiteral("ملاحظة الدفع اليدوي"), QStringLiteral("Manual payment note"));
}

QString ManualPaymentLabels::noteHint(const AppLocalizations& texts) {
    return pick(texts, QStringLiteral("مثال: رقم الإيصال أو ملاحظة الكاشير"),
                QStringLiteral("Example: slip number or cashier note"));
}

QString ManualPaymentLabels::last4Receipt(const AppLocalizations& texts) {
    return pick(texts, QStringLiteral("آخر 4 أرقام"), QStringLiteral("Last 4 digits"));
}

} // namespace tpos
