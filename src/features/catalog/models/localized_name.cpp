#include "features/catalog/models/localized_name.h"

namespace tpos {

QString localizedName(const QString& plainName, const QLocale& locale, const std::optional<QString>& nameAr,
                      const std::optional<QString>& nameEn) {
    const QString arabic = nameAr.value_or(QString()).trimmed();
    const QString english = nameEn.value_or(QString()).trimmed();
    const QString plain = plainName.trimmed();
    const bool englishFirst = locale.language() == QLocale::English;
    const QString& first = englishFirst ? english : arabic;
    const QString& second = englishFirst ? arabic : english;
    if (!first.isEmpty()) return first;
    if (!second.isEmpty()) return second;
    if (!plain.isEmpty()) return plain;
    return QString();
}

} // namespace tpos
