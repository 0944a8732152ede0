#pragma once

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

protected:
    QString screen(const char* key) const;
    // A screen text whose `token` ("{name}") is replaced by `value` wherever it occurs.
    QString screen(const char* key, const char* token, const QString& value) const;

private:
    QString _languageCode;
};

} // namespace tpos
