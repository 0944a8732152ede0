#pragma once

#include "core/localization/app_localizations.h"

#include <QString>

class QWidget;

namespace tpos {

// The interface language as the widget tree sees it. The root view registers the current language
// on itself (`apply`); every widget below it, dialogs with a parent included, finds it by walking up
// its parents. Arabic is the default wherever nothing was registered.
class WidgetLanguage {
public:
    // Registers the language on a root widget: its locale, its layout direction and the code that
    // `of` finds for every widget below it.
    static void apply(QWidget* root, const QString& languageCode);
    // The language registered for a widget's tree, or Arabic when none is (or no widget is given).
    static QString of(const QWidget* context);
    // The interface texts in the language of a widget's tree.
    static AppLocalizations texts(const QWidget* context) { return AppLocalizations(of(context)); }
};

} // namespace tpos
