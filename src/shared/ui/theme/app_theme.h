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
// A page gives a widget a named look (a text role, a tone, a weight, a surface, a shape) and the style
// sheet draws it; a page never writes a colour, a size or a style sheet of its own. The names are
// widget properties ("role", "tone", "weight", "surface", "shape", "selected", "state"), so the setters
// below and a plain setProperty reach the same rules. A look that changes while the widget is shown
// (picked, a state) changes a property (setSelected, setState, setTone), never a style sheet.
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

        // The screen kit's own sizes.
        amountEntry, // 40 px heavy: the amount typed on the keypad
        markGlyph,   // 32 px heavy: the one sign in a round mark (the unknown page's question mark)
        tiny,        // 10 px: a figure in a small badge (the cart's count)
        railLabel,   // 9 px: a label under an icon of the narrow side navigation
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
        primaryDeep,        // a deeper blue beside the primary one: the count of every invoice
        accent,             // a second blue: a delivery, a customer
        amber,              // amber: a takeaway
        neutral,            // teal: a mark that is neither good nor bad news (an order's source)
        onPrimaryFaint,     // white at 85 %: a second line on a primary or green fill

        // The screen kit's own tones.
        errorDeep,   // deep red: a refusal told in a dialog, the fill of a failure's toast
        successDeep, // deep green: the fill of a success's toast
        warningDeep, // deep orange: the fill of a warning's toast
        graphite,    // dark grey

        // Glyphs of the staff, shift, settings and back-office pages.
        faint,            // lighter than muted: the large glyph of an empty list
        onPrimaryWarning, // bright amber that shows on a blue fill: work this terminal has not sent yet
    };
    // Background and frame of a container. The looks are grouped by the area of the screens that
    // names them (their rules stand in app_theme.cpp and app_theme_<area>.cpp).
    enum class Surface {
        // General: pages of more than one area.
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
        card,          // white, a frame in the outline colour, 12 px corners: a card of figures or details
        primaryNotice, // light blue, 10 px corners: a figure told in place (add-ons, the order's kind)
        plain,         // white, no frame; on a scroll area its viewport and contents too
        hero,          // the blue gradient, 16 px corners, its labels white: a page's hero panel
        strip,         // white, a light line below: a strip of choices under a header
        sheetHandle,   // the grey grab handle at the top of a bottom sheet
        avatar,        // light blue, round (setRound): a person's initial, the unknown page's mark

        // Selling: the cart, the selling header, the order panel, the payment dialog.
        cartLine,        // white, a light frame, 10 px corners: a line of a cart; a grey frame in the
                         // sent state (setState): a line the kitchen already has
        subtleInset,     // the lightest grey, no frame, 10 px corners: a line inside a panel
        stepper,         // grey, no frame, 10 px corners: the minus / quantity / plus group of a line
        primaryBand,     // the primary blue, 16 px corners, its labels white: the amount a dialog is about
        tintedBand,      // its tone (setTone) faintly, 12 px corners: a state told under the figures
        headerBar,       // page grey, a line in the outline colour below: the selling header
        panelHead,       // white, a light line below, 12 px top corners: the head of a panel
        tintedPanelHead, // faint blue, 12 px top corners: the head of a panel about one order
        panelFoot,       // white, a light line above, 12 px bottom corners: the foot of a panel
        footRule,        // a light line above and nothing else: a panel's foot on its white
        sentRule,        // a two-pixel amber line: where the lines the kitchen has end
        highlightNote,   // pale amber, 12 px corners and room inside: a note the cashier should read

        // Back office: the staff, shift, settings, invoice and other back-office pages.
        bar,              // white, a line in the outline colour below: a page's top bar
        errorPanel,       // light red, a red frame, 12 px corners: a refusal's reason told at length
        primaryPanelFoot, // light blue, 12 px bottom corners: a panel's foot that carries its total
        rule,             // a line frame (QFrame::HLine / VLine) in the outline colour
        sheetFoot,        // a line in the outline colour above: the actions at a sheet's foot
        pendingPanel,     // white, a 2 px orange frame, 12 px corners: a find that waits for the cashier
        listPanel,        // white, a frame in the outline colour, 8 px corners: a list's rows
        popupPanel,       // white, a frame in the outline colour, 10 px corners: a list over a page
        codePanel,        // the lightest grey, 8 px corners: raw text set apart
        summaryPanel,     // grey, 10 px corners: a report's figures
        figureTile,       // grey, a frame in the outline colour, 10 px corners: one figure of a report
        metricTile,       // white, 8 px corners: one figure on a summary panel; blue with white text
                          // while selected (setSelected): the figure the summary is about
        heroHeader,       // the blue gradient with white text, no corners: the head of the staff screen
        headerMark,       // white at a fifth, round (setRound): a mark on the blue header
        iconTile,         // light blue, 12 px corners: behind a section's icon
        tableCell,        // a table's cell (QLabel): room inside and a line in the outline colour below
        tableHeadCell,    // a table's head cell: light blue
        tableTotalCell,   // the cell of a table's closing total: grey
        // Marks filled in the widget's own tone (setTone).
        toneDot,    // the tone itself, round (setRound): a state's dot
        toneCircle, // the tone at a seventh, round (setRound): behind a figure's glyph
        toneMark,   // a light shade of the tone, 10 px corners: behind a figure's glyph

        // The screen kit's own surfaces.
        toast,         // its tone (setTone), 14 px corners, white heavy labels: the short message on top
        amountDisplay, // page grey, 12 px corners: the amount being typed on the keypad
        keyboardBar,   // page grey, a line below, 16 px top corners: the on-screen keyboard's title bar
        overlayHandle, // a darker grab handle, 2 px corners: a sheet without a panel, over the dimmed page
    };
    // The form of a control (a button, a field, a badge); where it says so, drawn in the widget's tone
    // (setTone), and picked with setSelected. Grouped by area as the surfaces.
    enum class Shape {
        // General.
        flatButton,   // no frame, 10 px corners, a faint shade while pressed (QToolButton)
        squareButton, // a filled button of one glyph, 44 px square (QPushButton)
        tintedBadge,  // text in its tone on the tone faintly, 11 px corners (QLabel): a kind, a source

        // Selling. Buttons without a fill (QToolButton).
        roundButton,    // no frame; a grey circle while pressed (plus / minus of a line)
        headerButton,   // no frame, 10 px corners, a light shade under the pointer, muted when disabled
        outlinedButton, // white, a frame in the outline colour, 10 px corners: a short word of a header
        // Buttons (QPushButton).
        optionTile, // the lightest grey, a light frame, 12 px corners, 60 px tall: an option to pick
        listRow,    // white, a light line below, light blue while pressed: a row of a list to tap
        lineAction, // white, a light blue frame, 10 px corners, 42 px square: a line's notes, options
        goButton,   // green, 14 px corners, faint green when disabled: the step that completes an order
        pickChip,   // grey with a frame, 46 px tall; green while checked: a table to pick
        toggleChip, // the lightest grey, text in its tone; its tone while selected: a kind to switch to
        tintedPill, // its tone faintly, text and a faint frame in its tone, 14 px corners: a state to tap
        // Fields.
        searchField,  // grey, no frame, white with a blue frame while focused: the selling search
        compactField, // white, a frame in the outline colour, 12 px corners: a drop-down in a bar
        codeField,    // the same with its letters spaced: a code to type (a coupon)
        codeText,     // letters spaced wide: a code shown whole
        // Badges (QLabel).
        countBadge, // white on red, 9 px corners: a count on an icon
        tag,        // grey, 10 px corners: a short note beside a title (optional)
        errorTag,   // light red, 10 px corners: the same when it is required
        optionChip, // blue on light blue, 6 px corners: an option of a line
        noteChip,   // brown on cream, 6 px corners: a cashier's note on a line
        sentBadge,  // amber on pale amber, an amber frame: the label between sent and new lines

        // Back office.
        filterChip,      // white, text and frame in its tone, 40 px tall; its tone while checked: a filter
        statusBadge,     // white on its tone, 12 px corners (QLabel): an invoice's state
        statePill,       // text in its tone on the tone faintly, 14 px corners: a state beside a heading
        roundCountBadge, // red, 11 px corners, white text: a count on a button, round for one digit
        infoChip,        // light blue, 14 px corners: a fact about a record
        pinBox,          // one digit of a PIN: grey, light blue with a blue frame while filled (setSelected)
        staffChip,       // a checkable pill, 21 px corners: white with blue text, blue when checked
        amountChip,      // a checkable pill, 20 px corners: white, blue when checked: an amount to take
        categoryChip,    // a checkable pill, 16 px corners: white with dark text, light blue when checked
        amountField,     // a money field: a grey frame, 10 px corners, little room inside
        notesField,      // a text box: a grey frame, 8 px corners
        softKey,         // light blue, 10 px corners (QToolButton): a key beside a field
        pagerButton,     // white, a frame in the outline colour, 8 px corners (QToolButton): a page on
        actionRow,       // a whole row that reacts to a tap: no frame, grey while pressed
        dangerKey,       // light red, 6 px corners: a removal
        keypadKey,       // a PIN key: no padding, 96 x 58 inside its frame
        keypadKeyLow,    // a PIN key on a low window: 96 x 44
        personTile,      // a tile that picks a person: no padding, 150 px high
        listTile, // a row of a short list that picks: no padding, at least 72 px high, text at the left

        // The screen kit's own controls.
        fieldLabel,      // a field's label (QLabel): bold, room below
        tonalButton,     // light blue, blue bold text, 20 px corners (QToolButton): the cart bar's way in
        bareRoundButton, // no fill, no frame, 22 px corners (QToolButton): a glyph on a bar
        cartBadge,       // white on red, 10 px corners (QLabel): the count on the cart's icon
        digitKey,        // page grey, 12 px corners, big digits, a darker grey while pressed: a keypad key
        actionKey,       // its tone (setTone) faintly, 12 px corners (QToolButton): clear, backspace
        barTextButton,   // no fill, blue bold text (QPushButton): a word at the end of a bar
        characterKey,    // white, 6 px corners, grey while pressed: a key of the on-screen keyboard
        controlKey,      // grey-blue, 6 px corners, small bold text: shift, language, arrows; white
                         // while selected (setSelected: shift is on)
        spaceKey,        // white, 6 px corners: the space bar
        clearKey,        // light red, 6 px corners, small bold text: clears the whole field
        languageSegment, // white with a blue frame and text, blue when checked: one language to pick
        choicePill,      // pale blue, a light blue frame, 20 px corners; blue when checked: a choice
    };
    // A lasting state of the record a widget shows, told by its look (setState).
    enum class State {
        current, // as the record stands on this terminal
        sent,    // already with the kitchen: a cart line's grey frame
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
    static void setShape(QWidget* widget, Shape shape);
    // Marks a choice surface or a toggle chip as the picked one (or not); on a PIN box, a shift key or
    // a summary's tile, the one that is on.
    static void setSelected(QWidget* widget, bool selected);
    // Gives a cart line the state of its record (sent to the kitchen or not).
    static void setState(QWidget* widget, State state);
    // Makes `widget` a circle of `diameter` (an even number from 8 to 64): its fixed size and its
    // corners, for the round surfaces.
    static void setRound(QWidget* widget, int diameter);

    // The same looks for what a page paints itself (delegates, pictures): `base` (the application's
    // font when left out) in the role's size and weight.
    static QFont font(TextRole role, const QFont& base = QFont());
    static QFont font(TextRole role, Weight weight, const QFont& base = QFont());
    static QColor color(Tone tone);
    // The tone as a see-through style sheet colour ("rgba(...)"), for a tinted fill behind it.
    static QString tint(Tone tone, double alpha);
    // A component's own style sheet with the theme's colours named: "$separator" becomes the
    // separator colour, and so on for each colour of AppColors that a component draws with (see
    // the table in app_theme.cpp); a colour with an alpha of its own is written see-through. A name
    // the table does not hold is left as written.
    static QString sheet(QString styleSheet);
    static int pixelSize(TextRole role);

    // --- What a page paints itself: fills, lines and marks by their role, and the shadows ---
    // A delegate or a painted control takes each fill, line and mark from here and each text or glyph
    // from a Tone, so a painted list looks like the widgets beside it.
    enum class Paint {
        outline,          // a card's frame, the line between rows
        outlineVariant,   // a darker grey: the mark of a control that is not offered
        separator,        // the lightest line: a product tile's frame
        page,             // the grey of a page: a tile's picture while it has none
        surface,          // white: a card, a tile
        subtleSurface,    // the lightest grey: a row under the pointer, a painted table's head
        primaryContainer, // light blue: a picked tile, an avatar's disc, a chip behind a blue glyph
        disabledFill,     // light grey: a switch's track while it is off
        knetPayment,      // sky blue: the mark of a KNET payment
        cardPayment,      // indigo: the mark of a card payment
    };
    // The soft drop shadows of the theme.
    enum class Shadow {
        card,    // below a card that floats over the page (the sign-in card)
        sidebar, // beside the side navigation
        primary, // a blue glow under a primary button
    };
    static QColor color(Paint paint);
    // Gives `widget` the shadow (replacing any graphics effect it had).
    static void setShadow(QWidget* widget, Shadow shadow);
};

} // namespace tpos
