#pragma once

#include <QColor>
#include <QList>
#include <QString>

namespace tpos {

// The style sheet's surfaces and shapes by the area of the screens that name them, for AppTheme alone
// (pages name a look through AppTheme). A look that pages of more than one area name stays with the
// general ones in app_theme.cpp.
//
// AppTheme joins the parts in one order: its base sheet and general looks, then selling, back office
// and the screen kit, then the role, weight and tone rules. Of two rules equally specific the later one
// holds, so a shape comes after its type's own rule (a hovered or a disabled button) and before the
// roles and tones, which hold over a shape's text.
struct AppThemeRules {
    // A tone as a rule drawn in the widget's tone (setTone) writes it.
    struct ToneColour {
        QString name;   // the value of the "tone" property
        QRgb rgb;       // the tone's colour, opaque
        QString colour; // the colour as a style sheet writes it, see-through for a see-through tone
    };
    static QList<ToneColour> tones();

    // A colour see-through: "rgba(r, g, b, alpha)".
    static QString rgba(QRgb rgb, double alpha);
    // A colour see-through as "#aarrggbb", the alpha given as a fraction or as a byte.
    static QString seeThrough(QRgb rgb, double alpha);
    static QString seeThrough(QRgb rgb, int alpha);
    // A colour of the palette as a style sheet writes it: "#rrggbb", or "#aarrggbb" when the colour has
    // an alpha of its own.
    static QString colour(QRgb argb);

    // The selling screens: the cart and its lines, the selling header, the restaurant's order panel,
    // the payment dialog, a product's options, a coupon (app_theme_selling.cpp).
    static QString selling();
    // The staff, shift, settings and back-office pages, invoices among them (app_theme_back_office.cpp).
    static QString backOffice();
    // The screen kit's own widgets: the toast, the keypads, the on-screen keyboard, the cart bar, the
    // language switch (app_theme_kit.cpp).
    static QString kit();
};

} // namespace tpos
