#pragma once

#include <QLocale>
#include <QString>
#include <Qt>

class QWidget;

namespace tpos {

// The interface language as the widget tree sees it. The root view registers the current language
// on itself (`apply`); every widget below it, dialogs with a parent included, finds it by walking up
// its parents. Arabic is the default wherever nothing was registered.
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

    // Registers the language on a root widget: its locale, its layout direction and the code that
    // `of` finds for every widget below it.
    static void apply(QWidget* root, const QString& languageCode);
    // The language registered for a widget's tree, or Arabic when none is (or no widget is given).
    static QString of(const QWidget* context);
};

} // namespace tpos
