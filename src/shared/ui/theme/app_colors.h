#pragma once

#include "shared/ui/theme/app_shadow.h"

#include <QColor>

namespace tpos {

// The fixed light palette of every screen (ARGB). The theme is always light: nothing here follows the
// system's dark mode.
struct AppColors {
    static constexpr QRgb primary = 0xFF007AFF;
    static constexpr QRgb onPrimary = 0xFFFFFFFF;
    static constexpr QRgb secondary = 0xFF5856D6;
    static constexpr QRgb tertiary = 0xFFAF52DE;
    static constexpr QRgb error = 0xFFFF3B30;
    static constexpr QRgb success = 0xFF34C759;
    // Green that reads as text on white (the bright one is for fills and marks).
    static constexpr QRgb successText = 0xFF248A3D;
    // A result saved on this terminal that still waits for synchronisation.
    static constexpr QRgb pendingSync = 0xFFFF9500;
    static constexpr QRgb warning = 0xFFFF9500;
    // Marks that are neither good nor bad news: an order's source; a note to read, work waiting offline.
    static constexpr QRgb teal = 0xFF0D9488;
    static constexpr QRgb accentBlue = 0xFF2563EB;
    // A deeper blue beside the primary one (the count of every invoice beside the sales total).
    static constexpr QRgb primaryDeep = 0xFF0057B8;
    // The marks of the card payment methods in the invoice list.
    static constexpr QRgb paymentKnet = 0xFF0284C7;
    static constexpr QRgb paymentCard = 0xFF6366F1;
    static constexpr QRgb amber = 0xFFFFC107;
    // An order line already sent to the kitchen: amber text on a pale amber fill, an amber frame.
    static constexpr QRgb amberContainer = 0xFFFEF3C7;
    static constexpr QRgb onAmberContainer = 0xFFB45309;
    static constexpr QRgb amberOutline = 0xFFF59E0B;
    // An order line changed since it went to the kitchen.
    static constexpr QRgb changed = 0xFFF97316;
    // A cashier's note on an order line: dark brown on cream.
    static constexpr QRgb noteContainer = 0xFFFFF7E6;
    static constexpr QRgb onNoteContainer = 0xFF8A5A00;
    // The light blue frame of a blue-on-white control.
    static constexpr QRgb primaryOutline = 0xFFC7D7F5;
    static constexpr QRgb background = 0xFFF2F2F7;
    static constexpr QRgb surface = 0xFFFFFFFF;
    static constexpr QRgb onSurface = 0xFF1C1C1E;
    static constexpr QRgb secondaryText = 0xFF636366;
    // A label above a value, darker than secondary text.
    static constexpr QRgb strongText = 0xFF3A3A3C;
    // A hint, a time, an empty list's line: lighter than secondary text.
    static constexpr QRgb tertiaryText = 0xFF8E8E93;
    // The big, faint glyph of an empty list.
    static constexpr QRgb faintGlyph = 0xFFAEAEB2;
    static constexpr QRgb outline = 0xFFD9D9DE;
    static constexpr QRgb outlineVariant = 0xFFC6C6C8;
    // The lightest line: between rows, around a panel.
    static constexpr QRgb separator = 0xFFE5E5EA;
    // The lightest grey fill, a panel set apart from the white ones.
    static constexpr QRgb subtleSurface = 0xFFF7F7FA;
    static constexpr QRgb primaryContainer = 0xFFEAF3FF;
    static constexpr QRgb secondaryContainer = 0xFFEEEDFF;
    static constexpr QRgb errorContainer = 0xFFFFECEA;
    // The frame of an error container.
    static constexpr QRgb errorOutline = 0xFFF5B5B0;
    static constexpr QRgb inverseSurface = 0xFF1C1C1E;
    static constexpr QRgb inversePrimary = 0xFF5AC8FA;
    static constexpr QRgb disabledBackground = 0xFFD1D1D6;
    static constexpr QRgb disabledText = 0xFF8E8E93;
    static constexpr QRgb snackBarBackground = 0xFF1C1C1E;
    // The blue gradient of a page's hero panel (a shift's state, an invoice's number), and the
    // deeper end of the employee selection's header.
    static constexpr QRgb gradientStart = 0xFF0A84FF;
    static constexpr QRgb gradientEnd = 0xFF0A3D91;
    // The same deep blue as text: a total that closes a report.
    static constexpr QRgb primaryDark = 0xFF0A3D91;
    static constexpr QRgb headerGradientEnd = 0xFF0040DD;

    // The screen kit's own colours.
    // Deep fills that carry white text: a toast's kind, a refusal told in a dialog (the red).
    static constexpr QRgb errorDeep = 0xFFB42318;
    static constexpr QRgb successDeep = 0xFF166534;
    static constexpr QRgb warningDeep = 0xFFB54708;
    // Dark grey.
    static constexpr QRgb graphite = 0xFF48484A;
    // The pale orange behind the offline banner.
    static constexpr QRgb offlineBanner = 0xFFFFF4E3;
    // The on-screen keyboard: the panel behind its keys and the keys that are no letter.
    static constexpr QRgb keyboardPanel = 0xFFD2D5DB;
    static constexpr QRgb keyboardControlKey = 0xFFACBAC2;
    // The pale blue of a choice pill that is not checked.
    static constexpr QRgb choiceFill = 0xFFF4F8FF;
    // See-through colours, each with its own alpha: the scroll bar's handle, the shade of a flat
    // button while it is pressed, the on-screen keyboard's clear key.
    static constexpr QRgb scrollHandle = 0x4C3C3C43;
    static constexpr QRgb pressedShade = 0x14000000;
    static constexpr QRgb keyboardClearKey = 0xE6FCA5A5;

    static const AppShadow cardShadow;
    static const AppShadow sidebarShadow;
    static const AppShadow primaryShadow;
};

// Corner radii that the screen components use directly.
struct AppRadius {
    static constexpr int control = 6;
    static constexpr int card = 8;
    static constexpr int panel = 12;
};

// Spacing that the screen components use directly.
struct AppSpacing {
    // Between a button's icon and its label.
    static constexpr int iconGap = 8;
    // Between two choices stacked one under the other (a dialog's options), so that their frames
    // stay apart and a tap is seen to land on one of them.
    static constexpr int choiceGap = 8;
};

// A colour as style sheets write it: "#rrggbb" (the alpha channel is left out).
inline QString hex(QRgb rgb) {
    return QColor::fromRgb(rgb).name(QColor::HexRgb);
}

} // namespace tpos
