#include "shared/services/printing/rendering/esc_pos_raster.h"

#include <algorithm>

namespace tpos {

QByteArray EscPosRaster::encode(const uchar* rgba, qsizetype bytesPerLine, int width, int height,
                                int maxRows) {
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
            // Eight dots per byte, most significant bit first; the spare low bits of the last byte stay 0.
            const auto dot = [](const uchar* p) {
                // (luma / 1000) < 190 exactly when luma < 190000.
                return unsigned((p[3] > 32) & (299 * p[0] + 587 * p[1] + 114 * p[2] < 190000));
            };
            const int fullBytes = width / 8;
            for (int column = 0; column < fullBytes; ++column, pixel += 32) {
                unsigned bits = 0;
                for (int b = 0; b < 8; ++b)
                    bits = (bits << 1) | dot(pixel + 4 * b);
                target[column] = uchar(bits);
            }
            if (const int spare = width % 8) {
                unsigned bits = 0;
                for (int b = 0; b < spare; ++b)
                    bits = (bits << 1) | dot(pixel + 4 * b);
                target[fullBytes] = uchar(bits << (8 - spare));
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
