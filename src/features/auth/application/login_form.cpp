#include "features/auth/application/login_form.h"

#include "core/localization/translation_table.h"
#include "core/localization/ui_language.h"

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
        return TranslationTable::screenText(
            "loginFormPhoneRequired", QString::fromLatin1(arabic ? UiLanguage::arabic : UiLanguage::english));
    }
    if (digits.size() != phoneDigits) {
        return TranslationTable::screenText(
            "loginFormPhoneDigits", QString::fromLatin1(arabic ? UiLanguage::arabic : UiLanguage::english));
    }
    if (password.isEmpty()) {
        return TranslationTable::screenText(
            "loginFormPasswordRequired",
            QString::fromLatin1(arabic ? UiLanguage::arabic : UiLanguage::english));
    }
    return std::nullopt;
}

} // namespace tpos
