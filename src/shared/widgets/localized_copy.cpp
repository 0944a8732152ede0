#include "shared/widgets/localized_copy.h"

#include <QLocale>
#include <QWidget>

namespace tpos {

bool isArabicContext(const QWidget* context) {
    const QLocale locale = context ? context->locale() : QLocale();
    return locale.language() == QLocale::Arabic;
}

QString localizedCopy(const QWidget* context, const QString& arabic, const QString& english) {
    return isArabicContext(context) ? arabic : english;
}

} // namespace tpos
