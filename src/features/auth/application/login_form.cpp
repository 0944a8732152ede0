#include "features/auth/application/login_form.h"

namespace tpos {

namespace {
QString asciiDigits(const QString& text) {
    QString digits;
    for (const QChar c : text) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) digits.append(c);
    }
    return digits;
}
} // namespace

QString LoginForm::localPhoneDigits(const QString& fieldText) {
    QString digits = asciiDigits(fieldText);
    if (digits.size() > phoneDigits && digits.startsWith(QLatin1String("965"))) digits.remove(0, 3);
    if (digits.size() > phoneDigits) digits.truncate(phoneDigits);
    return digits;
}

std::optional<QString> LoginForm::validate(const QString& phoneFieldText, const QString& password,
                                           bool arabic) {
    const QString digits = localPhoneDigits(phoneFieldText);
    if (digits.isEmpty()) {
        return arabic ? QStringLiteral("أدخل رقم الهاتف الكويتي بعد نداء الكويت +965.")
                      : QStringLiteral("Enter the Kuwait phone number after +965.");
    }
    if (digits.size() != phoneDigits) {
        return arabic ? QStringLiteral("رقم الهاتف يجب أن يكون 8 أرقام بالضبط بعد +965.")
                      : QStringLiteral("Phone number must be exactly 8 digits after +965.");
    }
    if (password.isEmpty()) {
        return arabic ? QStringLiteral("أدخل كلمة سر حساب المتجر.")
                      : QStringLiteral("Enter the store account password.");
    }
    return std::nullopt;
}

} // namespace tpos
