#pragma once

#include <QString>
#include <Qt>

namespace tpos {

// Keeps a number, phone or amount ("12.500 KWD", "+96550001234") reading left to right inside
// right-to-left text. Without the isolate, an Arabic sentence reorders "12.500 KWD" into
// "KWD 12.500" and moves a phone's "+" or a stock figure's "-" to the wrong end ("13-").
inline QString leftToRightIsland(const QString& text) {
    return QChar(0x2066) + text + QChar(0x2069); // LEFT-TO-RIGHT ISOLATE ... POP DIRECTIONAL ISOLATE
}

// Keeps a text of its own direction (a system's error text, a name) whole inside a sentence of the
// other direction: its direction is its first strong letter's, and the punctuation around it stays
// with the sentence.
inline QString ownDirectionIsland(const QString& text) {
    return QChar(0x2068) + text + QChar(0x2069); // FIRST STRONG ISOLATE ... POP DIRECTIONAL ISOLATE
}

// The start edge of the reading direction as an absolute alignment. A plain QLabel aligns by its
// text's own direction, so a line that is all Latin letters or an island would sit on the left in
// Arabic too; give it this to keep the start edge like the Arabic lines around it.
inline Qt::Alignment startEdge(Qt::LayoutDirection direction) {
    return Qt::AlignAbsolute | (direction == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft);
}

} // namespace tpos
