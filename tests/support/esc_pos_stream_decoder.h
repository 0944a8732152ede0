#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace tpos::test {

// Reads back a printer stream, written apart from the code that makes it so that it checks the
// stream rather than repeating it. It accepts exactly
//   1B 40 | 1B 61 01 | one or more "GS v 0" images (mode 0, all of one width) | 0A 0A 0A
//   | optionally 1D 56 42 00 | optionally 1B 70 00 32 32
// and nothing else; the images are stacked into one bitmap.
struct DecodedEscPos {
    bool ok = false;
    QString error;     // why the stream was refused
    int widthDots = 0; // bytes per row × 8
    int height = 0;    // rows of all images together
    int images = 0;
    QList<int> imageHeights;
    bool cut = false;
    bool drawerPulse = false;
    QImage bitmap; // black dots black, the rest white (Format_Mono)

    static DecodedEscPos decode(const QByteArray& stream);

    bool dot(int x, int y) const;
    int blackDots() const;
    // True when any dot is black in the band of rows [top, bottom).
    bool inkInRows(int top, int bottom) const;
    bool writePng(const QString& path) const;
};

} // namespace tpos::test
