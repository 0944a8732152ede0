#include "shared/services/printing/esc_pos_raster.h"

#include <algorithm>

namespace tpos {

QByteArray EscPosRaster::encode(const uchar* rgba, qsizetype bytesPerLine, int width, int height, int maxRows) {
    if (width <= 0 || height <= 0) return {};
    maxRows = std::clamp(maxRows, 1, maxRowsPerImage);
    const int rowBytes = bytesPerRow(width);
    const int images = (height + maxRows - 1) / maxRows;
    constexpr int headerSize = 8;

    QByteArray out(qsizetype(images) * headerSize + qsizetype(rowBytes) * height, Qt::Uninitialized);
    auto* target = reinterpret_cast<uchar*>(out.data());
    for (int first = 0; first < height; first += maxRows) {
        const int rows = std::min(maxRows, height - first);
        *target++ = 0x1D;
        *target++ = 0x76;
        *target++ = 0x30;
        *target++ = 0x00;
        *target++ = uchar(rowBytes & 0xFF);
        *target++ = uchar((rowBytes >> 8) & 0xFF);
        *target++ = uchar(rows & 0xFF);
        *target++ = uchar((rows >> 8) & 0xFF);
        for (int r = first; r < first + rows; ++r) {
            const uchar* pixel = rgba + qsizetype(r) * bytesPerLine;
            std::fill(target, target + rowBytes, uchar(0));
            for (int x = 0; x < width; ++x, pixel += 4) {
                // (luma / 1000) < 190 exactly when luma < 190000.
                const int luma = 299 * pixel[0] + 587 * pixel[1] + 114 * pixel[2];
                if (pixel[3] > 32 && luma < 190000) target[x >> 3] |= uchar(0x80u >> (x & 7));
            }
            target += rowBytes;
        }
    }
    return out;
}

QByteArray EscPosRaster::encode(const RasterInput& input, int maxRows) {
    return encode(input.rgba.constBits(), input.rgba.bytesPerLine(), input.width, input.height, maxRows);
}

} // namespace tpos
