#include "shared/ui/widgets/screen_texts.h"

#include "core/localization/translation_table.h"
#include "core/localization/ui_language.h"
#include "shared/ui/widgets/widget_language.h"

namespace tpos {

ScreenTexts::ScreenTexts(QString languageCode) : _languageCode(std::move(languageCode)) {}

ScreenTexts::ScreenTexts(const QWidget* context) : _languageCode(WidgetLanguage::of(context)) {}

bool ScreenTexts::isArabic() const {
    return _languageCode == QLatin1String(UiLanguage::arabic);
}

QString ScreenTexts::screen(const char* key) const {
    return TranslationTable::screenText(key, _languageCode);
}

QString ScreenTexts::screen(const char* key, const char* token, const QString& value) const {
    return screen(key).replace(QLatin1String(token), value);
}

} // namespace tpos
