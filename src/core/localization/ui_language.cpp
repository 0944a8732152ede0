#include "core/localization/ui_language.h"

#include <QVariant>
#include <QWidget>

namespace tpos {

namespace {
// A dynamic property rather than QWidget::locale(): a widget may set its own locale for other
// reasons (a numeric field), and an unset locale would silently fall back to the system's.
constexpr const char* kLanguageProperty = "tposUiLanguage";
} // namespace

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

void UiLanguage::apply(QWidget* root, const QString& languageCode) {
    if (!root) return;
    root->setProperty(kLanguageProperty, languageCode);
    root->setLocale(localeFor(languageCode));
    root->setLayoutDirection(layoutDirectionFor(languageCode));
}

QString UiLanguage::of(const QWidget* context) {
    for (const QWidget* widget = context; widget; widget = widget->parentWidget()) {
        const QVariant value = widget->property(kLanguageProperty);
        if (value.isValid()) return value.toString();
    }
    return QString::fromLatin1(arabic);
}

} // namespace tpos
