#include "shared/ui/widgets/screen_texts.h"

#include "core/localization/translation_table.h"
#include "core/localization/ui_language.h"
#include "shared/ui/widgets/bidi_text.h"
#include "shared/ui/widgets/widget_language.h"

namespace tpos {

ScreenTexts::ScreenTexts(QString languageCode) : _languageCode(std::move(languageCode)) {}

ScreenTexts::ScreenTexts(const QWidget* context) : _languageCode(WidgetLanguage::of(context)) {}

bool ScreenTexts::isArabic() const {
    return _languageCode == QLatin1String(UiLanguage::arabic);
}

QString ScreenTexts::money(Fils fils) const {
    return leftToRightIsland(FilsMoney::formatKwd(fils, _languageCode));
}

QString ScreenTexts::screen(const char* key) const {
    return TranslationTable::screenText(key, _languageCode);
}

QString ScreenTexts::screen(const char* key, const char* token, const QString& value) const {
    return screen(key).replace(QLatin1String(token), value);
}

QString ScreenTexts::counted(int count, CountKeys keys) const {
    const int lastTwo = count % 100;
    const char* key = count == 1                                    ? keys.one
                      : count == 2                                  ? keys.two
                      : lastTwo >= 3 && lastTwo <= 10               ? keys.few
                      : keys.many && lastTwo >= 11 && lastTwo <= 99 ? keys.many
                                                                    : keys.other;
    return screen(key, "{count}", QString::number(count));
}

} // namespace tpos
