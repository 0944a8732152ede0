#pragma once

#include <QFont>
#include <QGlyphRun>
#include <QImage>
#include <QString>
#include <QTextLayout>
#include <QTextOption>
#include <QWidget>

#include <optional>
#include <utility>

namespace tpos::testing {

// Where the text engine puts characters on one laid-out line: the x of the glyph drawn for the
// character at `position` (none when it draws nothing, as the direction marks), with the paragraph in
// `direction`, as a label or a painter lays it out. Reading order is checked by comparing these.
class LaidOutLine {
public:
    LaidOutLine(const QString& text, Qt::LayoutDirection direction, const QFont& font = QFont())
        : _layout(text, font) {
        QTextOption option;
        option.setTextDirection(direction);
        _layout.setTextOption(option);
        _layout.beginLayout();
        QTextLine line = _layout.createLine();
        line.setLineWidth(100000);
        _layout.endLayout();
    }

    std::optional<qreal> x(qsizetype position) {
        std::optional<qreal> found;
        for (const QGlyphRun& run : _layout.glyphRuns(static_cast<int>(position), 1)) {
            for (const QPointF& point : run.positions())
                found = found ? std::min(*found, point.x()) : point.x();
        }
        return found;
    }
    // True when the character at `first` is drawn left of the one at `second`.
    bool leftOf(qsizetype first, qsizetype second) {
        const std::optional<qreal> a = x(first);
        const std::optional<qreal> b = x(second);
        return a && b && *a < *b;
    }

private:
    QTextLayout _layout;
};

// The first and last columns of `widget` (as drawn on white) holding a pixel darker than `threshold`, or
// none when nothing is drawn: where its text sits inside it.
inline std::optional<std::pair<int, int>> inkColumns(QWidget* widget, int threshold = 160) {
    QImage drawn(widget->size(), QImage::Format_ARGB32);
    drawn.fill(Qt::white);
    widget->render(&drawn, QPoint(), QRegion(), QWidget::DrawChildren);
    const QImage image = drawn.convertToFormat(QImage::Format_Grayscale8);
    int first = -1;
    int last = -1;
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            if (qGray(image.pixel(x, y)) >= threshold) continue;
            if (first < 0) first = x;
            last = x;
            break;
        }
    }
    if (first < 0) return std::nullopt;
    return std::make_pair(first, last);
}

} // namespace tpos::testing
