#include "shared/ui/widgets/widget_language.h"

#include "core/localization/ui_language.h"

#include <QVariant>
#include <QWidget>

namespace tpos {

namespace {
// A dynamic property rather than QWidget::locale(): a widget may set its own locale for other
// reasons (a numeric field), and an unset locale would silently fall back to the system's.
constexpr const char* kLanguageProperty = "tposUiLanguage";
} // namespace

void WidgetLanguage::apply(QWidget* root, const QString& languageCode) {
    if (!root) return;
    root->setProperty(kLanguageProperty, languageCode);
    root->setLocale(UiLanguage::localeFor(languageCode));
    root->setLayoutDirection(UiLanguage::layoutDirectionFor(languageCode));
}

QString WidgetLanguage::of(const QWidget* context) {
    for (const QWidget* widget = context; widget; widget = widget->parentWidget()) {
        const QVariant value = widget->property(kLanguageProperty);
        if (value.isValid()) return value.toString();
    }
    return QString::fromLatin1(UiLanguage::arabic);
}

} // namespace tpos
