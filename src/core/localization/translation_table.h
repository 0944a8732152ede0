#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <span>

namespace tpos {

// One interface text in both languages. Keeping the two languages on one row means the Arabic and
// English tables cannot drift apart: they always hold the same keys in the same order.
struct TranslationEntry {
    const char* key;
    const char* english;
    const char* arabic;
};

// The module's table of interface texts: language code ("ar", "en") -> key -> text. Constant data
// compiled into the module; the per-language maps are built once on first use.
class TranslationTable {
public:
    // Every row, in table order.
    static std::span<const TranslationEntry> entries();
    // The keys in table order.
    static QStringList keys();
    // The languages the table holds.
    static QStringList languageCodes();
    // The map of one language, or nullptr when the table has no such language.
    static const QHash<QString, QString>* language(const QString& languageCode);
};

} // namespace tpos
