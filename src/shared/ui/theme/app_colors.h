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
    // A result saved on this terminal that still waits for synchronisation.
    static constexpr QRgb pendingSync = 0xFFFF9500;
    static constexpr QRgb background = 0xFFF2F2F7;
    static constexpr QRgb surface = 0xFFFFFFFF;
    static constexpr QRgb onSurface = 0xFF1C1C1E;
    static constexpr QRgb secondaryText = 0xFF636366;
    static constexpr QRgb outline = 0xFFD9D9DE;
    static constexpr QRgb outlineVariant = 0xFFC6C6C8;
    static constexpr QRgb primaryContainer = 0xFFEAF3FF;
    static constexpr QRgb secondaryContainer = 0xFFEEEDFF;
    static constexpr QRgb errorContainer = 0xFFFFECEA;
    static constexpr QRgb inverseSurface = 0xFF1C1C1E;
    static constexpr QRgb inversePrimary = 0xFF5AC8FA;
    static constexpr QRgb disabledBackground = 0xFFD1D1D6;
    static constexpr QRgb disabledText = 0xFF8E8E93;
    static constexpr QRgb snackBarBackground = 0xFF1C1C1E;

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

// A colour as style sheets write it: "#rrggbb" (the alpha channel is left out).
inline QString hex(QRgb rgb) {
    return QColor::fromRgb(rgb).name(QColor::HexRgb);
}

} // namespace tpos
