#pragma once

#include <QByteArray>
#include <QImage>

namespace tpos {

// What the packing worker receives: the picture's RGBA bytes (shared with the picture, not copied).
struct RasterInput {
    QImage rgba; // Format_RGBA8888 or its premultiplied form: bytes R, G, B, A per pixel
    int width = 0;
    int height = 0;
};

// The pixel-to-bit step of printing: one integer pass over the pixels into ESC/POS "GS v 0"
// raster images (normal density, width in bytes, height in dots, low byte first).
class EscPosRaster {
public:
    // The command carries its height in two bytes; a taller picture is sent as several images one
    // under the other, never with a height that wraps (the printer would read the rest as commands).
    static constexpr int maxRowsPerImage = 65535;

    // A dot is black when alpha > 32 and the integer luma (299 R + 587 G + 114 B) / 1000 < 190.
    static QByteArray encode(const uchar* rgba, qsizetype bytesPerLine, int width, int height,
                             int maxRows = maxRowsPerImage);
    static QByteArray encode(const RasterInput& input, int maxRows = maxRowsPerImage);

    static int bytesPerRow(int width) { return (width + 7) / 8; }
};

} // namespace tpos
