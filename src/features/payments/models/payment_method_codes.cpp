#include "features/payments/models/payment_method_codes.h"

#include "core/localization/app_localizations.h"
#include "core/localization/translation_table.h"
#include "features/payments/models/payment_state_machine.h"
#include "features/payments/models/pos_payment_method.h"

#include <array>

namespace tpos::PaymentMethods {

std::span<const StandardPaymentMethod> standard() {
    static const std::array<StandardPaymentMethod, 5> table{{
        {PaymentMethodCode::cash, PaymentKind::cash, "cash", screenKey("paperPaymentCash"), true, true, false,
         nullptr},
        {PaymentMethodCode::knet, PaymentKind::card, "knet", screenKey("paperPaymentKnet"), true, true, true,
         "knet_manual"},
        {PaymentMethodCode::card, PaymentKind::card, "card", screenKey("paperPaymentCard"), true, true, true,
         "card_manual"},
        {PaymentMethodCode::other, PaymentKind::other, "otherPayment", screenKey("paperPaymentOther"), false,
         true, true, nullptr},
        {PaymentMethodCode::mixed, PaymentKind::mixed, "mixedPayment", screenKey("paperPaymentMixed"), false,
         false, false, nullptr},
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

namespace {

// The code a sale of a register's method carries: its record's code as a tender line reads it
// ("Apple Pay" is sold as "apple_pay", "visa" as "card").
QString soldAs(const PosPaymentMethod& method) {
    return PaymentStateMachine::normalizeMethod(method.code);
}

// The register's own method of a code (groupingCode's), or nullptr.
const PosPaymentMethod* registersOwn(const QString& key, std::span<const PosPaymentMethod> registerMethods) {
    for (const PosPaymentMethod& method : registerMethods) {
        if (soldAs(method) == key) return &method;
    }
    return nullptr;
}

} // namespace

PaymentKind kindOf(const QString& code, std::span<const PosPaymentMethod> registerMethods) {
    const QString key = groupingCode(code);
    if (const StandardPaymentMethod* method = standardOf(key)) return method->kind;
    const PosPaymentMethod* own = registersOwn(key, registerMethods);
    return own ? own->kind : PaymentKind::other;
}

bool countedWithCards(const QString& code, std::span<const PosPaymentMethod> registerMethods) {
    const QString key = groupingCode(code);
    if (const StandardPaymentMethod* method = standardOf(key)) return method->withCards;
    const PosPaymentMethod* own = registersOwn(key, registerMethods);
    return own && own->kind == PaymentKind::card;
}

QStringList cardMethods(std::span<const PosPaymentMethod> registerMethods) {
    QStringList codes;
    for (const StandardPaymentMethod& method : standard()) {
        if (method.kind == PaymentKind::card) codes << method.code;
    }
    // A method sold under a standard code ("visa" is card, "apple-pay" other) is taken as that one.
    for (const PosPaymentMethod& method : registerMethods) {
        const QString code = soldAs(method);
        if (method.isActive && method.kind == PaymentKind::card && !isStandard(code) && !codes.contains(code))
            codes << code;
    }
    return codes;
}

QString nameOf(const QString& code, const QString& languageCode,
               std::span<const PosPaymentMethod> registerMethods) {
    if (isStandard(code)) return nameOf(code, languageCode);
    if (const PosPaymentMethod* own = registersOwn(groupingCode(code), registerMethods)) {
        const QString name = (languageCode == QLatin1String("ar") ? own->nameAr : own->nameEn).trimmed();
        if (!name.isEmpty()) return name;
    }
    return code;
}

} // namespace tpos::PaymentMethods
