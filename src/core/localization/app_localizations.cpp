#include "core/localization/app_localizations.h"

#include "core/localization/translation_table.h"
#include "core/localization/ui_language.h"

namespace tpos {

AppLocalizations::AppLocalizations(QString languageCode) : _languageCode(std::move(languageCode)) {}

bool AppLocalizations::isSupported(const QString& languageCode) {
    return TranslationTable::language(languageCode) != nullptr;
}

QString AppLocalizations::t(const QString& key) const {
    const QHash<QString, QString>* table = TranslationTable::language(_languageCode);
    if (!table) table = TranslationTable::language(QString::fromLatin1(UiLanguage::arabic));
    if (const auto it = table->constFind(key); it != table->constEnd()) return *it;
    const QHash<QString, QString>* english =
        TranslationTable::language(QString::fromLatin1(UiLanguage::english));
    if (const auto it = english->constFind(key); it != english->constEnd()) return *it;
    return key;
}

QString AppLocalizations::screen(const char* key) const {
    return TranslationTable::screenText(key, _languageCode);
}

QString AppLocalizations::otherEmployeeShiftOpenMessage(const QString& name) const {
    return t(QStringLiteral("otherEmployeeShiftOpenMessage")).replace(QStringLiteral("{name}"), name);
}

} // namespace tpos
