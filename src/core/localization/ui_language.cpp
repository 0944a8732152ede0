#include "core/localization/ui_language.h"

namespace tpos {

bool UiLanguage::isSupported(const QString& languageCode) {
    return languageCode == QLatin1String(arabic) || languageCode == QLatin1String(english);
}

QString UiLanguage::codeOf(const QLocale& locale) {
    return QLocale::languageToCode(locale.language());
}

QLocale UiLanguage::localeFor(const QString& languageCode) {
    if (languageCode == QLatin1String(arabic)) return QLocale(QLocale::Arabic, QLocale::Kuwait);
    return QLocale(QLocale::English, QLocale::UnitedStates);
}

Qt::LayoutDirection UiLanguage::layoutDirectionFor(const QString& languageCode) {
    return languageCode == QLatin1String(arabic) ? Qt::RightToLeft : Qt::LeftToRight;
}

} // namespace tpos
