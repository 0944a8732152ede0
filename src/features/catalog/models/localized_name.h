#pragma once

#include <QLocale>
#include <QString>
#include <optional>

namespace tpos {

// The name to show for a record with a plain, an Arabic and an English name: English first when
// the locale's language is English, Arabic first otherwise, then the other language, then the
// plain name; trimmed, empty when all are blank.
QString localizedName(const QString& plainName, const QLocale& locale, const std::optional<QString>& nameAr,
                      const std::optional<QString>& nameEn);

} // namespace tpos
