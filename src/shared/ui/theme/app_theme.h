#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>

class QApplication;
class QWidget;

namespace tpos {

// The one light look of every screen: the palette, the Cairo typeface and the component
// shapes, applied to the whole application as a QPalette plus one style sheet.
//
// A page gives a widget a named look (a text role, a tone, a weight, a surface) and the style sheet
// draws it; a page never writes a colour, a size or a style sheet of its own. The names are widget
// properties ("role", "tone", "weight", "surface"), so the setters below and a plain setProperty
// reach the same rules.
class AppTheme {
public:
    // Size (and a default weight) of a text, largest first.
    enum class TextRole {
        displayLarge,  // 30 px heavy: an invoice's number at the head of its page
        display,       // 28 px heavy: the amount a dialog is about
        headlineLarge, // 26 px heavy
        headline,      // 24 px heavy: a page's own title
        headlineSmall, // 22 px heavy
        titleLarge,    // 20 px heavy
        sheetTitle,    // 19 px heavy: a dialog's or a panel's title
        title,         // 18 px heavy: a section's title
        titleMedium,   // 17 px heavy
        titleSmall,    // 16 px heavy: a card's title
        bodyLarge,     // 15 px
        body,          // 14 px: every text without a role
        bodySmall,     // 13 px
        caption,       // 12 px
        overline,      // 11 px: badges and the smallest notes
    };
    // Weight that differs from the role's own.
    enum class Weight { regular, medium, semibold, bold, heavy, black };
    // Colour of a text (and of a glyph drawn from it).
    enum class Tone {
        onSurface, // the ordinary text colour
        strong,    // dark grey, a label above a value
        secondary, // grey, a line under a title
        muted,     // light grey, a hint or a time
        primary,
        primaryDark,     // deep blue: the total that closes a report
        info,            // light blue: waiting, nothing wrong
        secondaryAccent, // violet, a second kind of figure beside the primary one
        tertiaryAccent,  // purple, a third kind
        onPrimary,       // on a primary or dark fill
        success,
        successText, // green text on white
        warning,
        error,
        changed,            // orange: an order line changed since the kitchen saw it
        onErrorContainer,   // an error told on its light red notice
        onWarningContainer, // a warning told on its light orange notice
    };
    // Background and frame of a container.
    enum class Surface {
        page,          // the grey of a page behind its cards
        panel,         // white, a light frame, 12 px corners
        subtlePanel,   // the lightest grey, a light frame, 12 px corners
        inset,         // grey, no frame, 8 px corners: a group inside a card
        transparent,   // shows what lies behind (a scroll area's viewport and contents)
        divider,       // a one-pixel line in the frame colour
        hairline,      // a line frame (QFrame::HLine) in the lightest line colour
        choice,        // a card the cashier picks: white with a frame, light blue with a blue frame
                       // while selected (setSelected); 10 px corners
        primaryChip,   // a short blue label on light blue, 12 px corners: a count, a state
        errorNotice,   // light red, 10 px corners: a refusal or an error told in place
        warningNotice, // light orange, 10 px corners: a warning told in place
    };

    static QPalette palette();
    // Component shapes and sizes; `family` is the typeface every text uses.
    static QString styleSheet(const QString& family);

    // Loads the typeface from `fontsDirectory` (the data folder's fonts when empty) and installs the
    // theme on `application`. Returns the family in use.
    static QString apply(QApplication& application, const QString& fontsDirectory = {});

    // Give `widget` a named look. A widget already shown takes the new look at once.
    static void setTextRole(QWidget* widget, TextRole role);
    static void setTextRole(QWidget* widget, TextRole role, Weight weight);
    static void setWeight(QWidget* widget, Weight weight);
    static void setTone(QWidget* widget, Tone tone);
    static void setSurface(QWidget* widget, Surface surface);
    // Marks a choice surface as the picked one (or not).
    static void setSelected(QWidget* widget, bool selected);

    // The same looks for what a page paints itself (delegates, pictures): `base` (the application's
    // font when left out) in the role's size and weight.
    static QFont font(TextRole role, const QFont& base = QFont());
    static QFont font(TextRole role, Weight weight, const QFont& base = QFont());
    static QColor color(Tone tone);
    // The tone as a see-through style sheet colour ("rgba(...)"), for a tinted fill behind it.
    static QString tint(Tone tone, double alpha);
    // A component's own style sheet with the theme's colours named: "$separator" becomes the
    // separator colour, and so on for each colour of AppColors that a component draws with (see
    // the table in app_theme.cpp). A name the table does not hold is left as written.
    static QString sheet(QString styleSheet);
    static int pixelSize(TextRole role);
};

} // namespace tpos
