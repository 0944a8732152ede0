#include "core/localization/localized_copy.h"

#include "core/localization/ui_language.h"

namespace tpos {

QString localizedCopy(const QWidget* context, const QString& arabic, const QString& english) {
    return localizedCopy(UiLanguage::of(context), arabic, english);
}

QString localizedCopy(const QString& languageCode, const QString& arabic, const QString& english) {
    return languageCode == QLatin1String(UiLanguage::arabic) ? arabic : english;
}

} // namespace tpos
