#pragma once

#include <QPalette>
#include <QString>

class QApplication;

namespace tpos {

// The one light look of every screen: the palette, the Cairo typeface and the component
// shapes, applied to the whole application as a QPalette plus one style sheet.
class AppTheme {
public:
    static QPalette palette();
    // Component shapes and sizes; `family` is the typeface every text uses.
    static QString styleSheet(const QString& family);

    // Loads the typeface from `fontsDirectory` (the data folder's fonts when empty) and installs the
    // theme on `application`. Returns the family in use.
    static QString apply(QApplication& application, const QString& fontsDirectory = {});
};

} // namespace tpos
