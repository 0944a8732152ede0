#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <span>
#include <utility>
#include <vector>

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
//
// The table has two sections. The shared keys are looked up by key (AppLocalizations::t) and form
// the per-language maps. The screen texts belong to one screen each; they are read only through the
// named getters of the screens' texts classes (and the program's name through AppLocalizations),
// Arabic for "ar" and English for any other language.
// Names a row of the screen section that is read later through screenText (a code's text chosen
// from a list, say): the table test checks every key named this way, as it checks the getters'.
constexpr const char* screenKey(const char* key) {
    return key;
}

// A message worded by a row of the screen section, with the values of its "{name}" fields. A layer
// below the screens hands it up (in an AppException, a result) and each screen reads it in its own
// language; name the key with screenKey so the table test checks it.
struct TableText {
    const char* key = nullptr;
    std::vector<std::pair<const char*, QString>> fields;

    // The row in `languageCode` (Arabic for "ar", English otherwise) with every field filled in.
    QString in(const QString& languageCode) const;
};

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

    // The screen texts, in table order.
    static std::span<const TranslationEntry> screenEntries();
    // One screen text in a language: Arabic for "ar", English otherwise. A key that is not a screen
    // text is a programming error (std::logic_error).
    static QString screenText(const char* key, const QString& languageCode);
};

} // namespace tpos
