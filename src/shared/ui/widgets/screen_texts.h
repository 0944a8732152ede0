#pragma once

#include "core/money/fils_money.h"

#include <QString>

class QWidget;

namespace tpos {

// The base of a screen's texts class: one language, and `screen(key)` reading the screen section of
// the translation table (Arabic for "ar", English otherwise). A feature's texts class (StaffTexts,
// DashboardTexts...) derives from it, takes its constructors and adds one named getter per row of
// its block in the table, so adding a page never touches the shared AppLocalizations.
class ScreenTexts {
public:
    explicit ScreenTexts(QString languageCode);
    // In the language registered on the widget's tree (WidgetLanguage).
    explicit ScreenTexts(const QWidget* context);

    const QString& languageCode() const { return _languageCode; }
    bool isArabic() const;

    // An amount as the screen shows it: three decimals and this language's currency sign
    // (FilsMoney::formatKwd), kept left to right inside text of either direction.
    QString money(Fils fils) const;
    // The currency sign beside an amount field or on a keypad: "د.ك" in Arabic, "KWD" in English.
    QString currency() const { return FilsMoney::currencySign(_languageCode); }

protected:
    QString screen(const char* key) const;
    // A screen text whose `token` ("{name}") is replaced by `value` wherever it occurs.
    QString screen(const char* key, const char* token, const QString& value) const;
    // A count with its noun in the number's word form, from four rows of the table: one, two,
    // three to ten and the rest ("{count}" replaced). Arabic takes the dual for two, the plural for
    // 3 to 10 and the singular for 0, 1 and 11 and above (by the last two digits past 100). A noun
    // whose singular shows its case takes a fifth row for 11 to 99 (by the last two digits), where
    // Arabic writes it in the accusative; without it those counts read the rest's row.
    struct CountKeys {
        const char* one;
        const char* two;
        const char* few;
        const char* other;
        const char* many = nullptr;
    };
    QString counted(int count, CountKeys keys) const;

private:
    QString _languageCode;
};

} // namespace tpos
