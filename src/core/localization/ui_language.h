#pragma once

#include <QLocale>
#include <QString>
#include <Qt>

namespace tpos {

// The two languages of the interface and what follows from a language code. The widget tree's
// language (registered on the root view, found from any widget) is WidgetLanguage in shared/ui.
class UiLanguage {
public:
    static constexpr const char* arabic = "ar";
    static constexpr const char* english = "en";

    // True for "ar" and "en", the two languages the interface speaks.
    static bool isSupported(const QString& languageCode);
    // The language code of a locale ("en" for en_US, "ar" for ar_KW).
    static QString codeOf(const QLocale& locale);
    // The locale handed to widgets: Kuwaiti Arabic for "ar", English for any other code (the
    // interface speaks no third language).
    static QLocale localeFor(const QString& languageCode);
    // Right to left for Arabic, left to right otherwise.
    static Qt::LayoutDirection layoutDirectionFor(const QString& languageCode);
};

} // namespace tpos
