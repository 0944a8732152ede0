#pragma once

#include <QImage>
#include <QtGlobal>

#include <cstdlib>

namespace tpos::testing {

// How a button's icon and label are painted, read off its picture across the middle band: from the
// leading edge (the right in right to left), the width of the first run of ink (the icon when it
// leads) and the blank columns after it up to the next run (the label). Ink is a pixel far from the
// button's own fill, sampled inside its padding; `edge` columns at both sides (a frame, rounded
// corners) are left out. Both -1 when there are not two runs.
struct PaintedIconAndLabel {
    int firstRun = -1;
    int gap = -1;
};

inline PaintedIconAndLabel paintedIconAndLabel(const QImage& shot, bool rightToLeft, int edge = 4) {
    const int middle = shot.height() / 2;
    const QRgb fill = shot.pixel(rightToLeft ? shot.width() - 1 - edge - 2 : edge + 2, middle);
    const auto ink = [&](int x) {
        for (int y = middle - 8; y <= middle + 8; ++y) {
            const QRgb pixel = shot.pixel(x, y);
            const int distance = std::abs(qRed(pixel) - qRed(fill)) + std::abs(qGreen(pixel) - qGreen(fill)) +
                                 std::abs(qBlue(pixel) - qBlue(fill));
            if (distance > 120) return true;
        }
        return false;
    };
    const int columns = shot.width() - 2 * edge;
    const auto column = [&](int i) { return rightToLeft ? shot.width() - 1 - edge - i : edge + i; };
    int i = 0;
    while (i < columns && !ink(column(i)))
        ++i; // the padding
    const int runStart = i;
    while (i < columns && ink(column(i)))
        ++i;
    const int gapStart = i;
    while (i < columns && !ink(column(i)))
        ++i;
    if (i >= columns || runStart == gapStart) return {};
    return {gapStart - runStart, i - gapStart};
}

} // namespace tpos::testing
