#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

namespace tpos {

// The typefaces printed documents are drawn in, loaded from files so that a receipt is drawn the
// same on every machine whatever the system has installed. The theme typeface (Cairo) is used when
// its files ship in the application's data folder; otherwise the Noto Sans pair (Latin and Arabic).
class ReceiptFonts {
public:
    // Loads the files once; safe to call repeatedly. Throws AppException when no typeface loads.
    static void ensureLoaded();

    // A font of `sizeDots` dots (on a 72-dpi surface a point is a dot), weight 800 when heavy, else 600.
    static QFont font(double sizeDots, bool heavy);

    // The families in fallback order, e.g. {"Noto Sans", "Noto Sans Arabic"}.
    static QStringList families();
    // True when the bundled theme typeface was found and loaded.
    static bool usesThemeTypeface();

    // Where the bundled theme typeface is looked for: "<program folder>/data/fonts" and "<program
    // folder>/fonts".
    // Another folder to look for the theme typeface in, for programs that do not sit beside the
    // data folder (the test programs); only folders added before the first document count.
    static void addThemeFontFolder(const QString& folder);
    static QStringList themeFontFolders();
};

} // namespace tpos
