#include "features/payments/models/payment_method_codes.h"

#include "core/localization/app_localizations.h"
#include "core/localization/translation_table.h"

#include <array>

namespace tpos::PaymentMethods {

std::span<const StandardPaymentMethod> standard() {
    static const std::array<StandardPaymentMethod, 5> table{{
        {PaymentMethodCode::cash, PaymentKind::cash, "cash", screenKey("paperPaymentCash"), true, true,
         nullptr},
        {PaymentMethodCode::knet, PaymentKind::card, "knet", screenKey("paperPaymentKnet"), true, true,
         "knet_manual"},
        {PaymentMethodCode::card, PaymentKind::card, "card", screenKey("paperPaymentCard"), true, true,
         "card_manual"},
        {PaymentMethodCode::other, PaymentKind::other, "otherPayment", screenKey("paperPaymentOther"), false,
         true, nullptr},
        {PaymentMethodCode::mixed, PaymentKind::mixed, "mixedPayment", screenKey("paperPaymentMixed"), false,
         false, nullptr},
    }};
    return table;
}

const StandardPaymentMethod* standardOf(const QString& code) {
    const QString key = code.trimmed().toLower();
    for (const StandardPaymentMethod& method : standard()) {
        if (method.code == key) return &method;
    }
    return nullptr;
}

bool isStandard(const QString& code) {
    return standardOf(code) != nullptr;
}

PaymentKind kindOf(const QString& code) {
    const StandardPaymentMethod* method = standardOf(code);
    return method ? method->kind : PaymentKind::other;
}

QStringList terminalMethods() {
    QStringList codes;
    for (const StandardPaymentMethod& method : standard()) {
        if (method.kind == PaymentKind::card) codes << method.code;
    }
    return codes;
}

QString nameOf(const QString& code, const QString& languageCode) {
    const StandardPaymentMethod* method = standardOf(code);
    if (!method) return code;
    return AppLocalizations(languageCode).t(QString::fromLatin1(method->nameKey));
}

QString paperNameOf(const QString& code, const QString& languageCode) {
    const StandardPaymentMethod* method = standardOf(code);
    if (!method) return code;
    return TranslationTable::screenText(method->paperKey, languageCode);
}

bool storedLabelFits(const QString& code, const QString& label, const QString& languageCode) {
    if (label.trimmed().isEmpty()) return false;
    if (!isStandard(code)) return true;
    bool arabic = false;
    bool latin = false;
    for (const QChar c : label) {
        if (c.unicode() >= 0x0600 && c.unicode() <= 0x06FF)
            arabic = true;
        else if (c.isLetter() && c.unicode() < 0x0250)
            latin = true;
    }
    if (languageCode == QLatin1String("en")) return !arabic;
    if (languageCode == QLatin1String("both")) return latin;
    return arabic;
}

QString groupingCode(const QString& code) {
    const QString key = code.trimmed().toLower();
    if (key.isEmpty()) return PaymentMethodCode::other;
    for (const StandardPaymentMethod& method : standard()) {
        if (method.olderCode && key == QLatin1String(method.olderCode)) return method.code;
    }
    return key;
}

} // namespace tpos::PaymentMethods
