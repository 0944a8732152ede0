#pragma once

#include <QString>

namespace tpos {

// Keeps a number, phone or amount ("12.500 KWD", "+96550001234") reading left to right inside
// right-to-left text. Without the isolate, an Arabic sentence reorders "12.500 KWD" into
// "KWD 12.500" and moves a phone's "+" to the wrong end.
inline QString leftToRightIsland(const QString& text) {
    return QChar(0x2066) + text + QChar(0x2069); // LEFT-TO-RIGHT ISOLATE ... POP DIRECTIONAL ISOLATE
}

} // namespace tpos
