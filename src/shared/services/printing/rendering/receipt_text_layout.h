#pragma once

#include "shared/services/printing/layouts/receipt_line.h"

#include <QFont>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <memory>

class QPainter;
class QTextLayout;

namespace tpos {

// A text laid out for printing: black, Arabic shaped and bidirectional (Qt's text layout), every
// line of height font size × line-height multiplier. Its content box is as wide as its widest line
// (at most the maximum width); each line is placed inside that box by the text's own alignment.
class ReceiptTextLayout {
public:
    // Wraps at `maxWidth` between words, never inside a word or a number (an amount with its
    // currency is one unit); a unit wider than `maxWidth` is set in smaller type until it fits.
    // Weight 800 when bold, else 600.
    static ReceiptTextLayout wrapped(const QString& text, ReceiptAlign align, bool bold,
                                     ReceiptDirection direction, double lineHeight, double maxWidth,
                                     double fontSize);
    // One line, weight 800, line height 1.1, centred; shrunk to fit `maxWidth` when wider.
    static ReceiptTextLayout singleLine(const QString& text, ReceiptDirection direction, double maxWidth,
                                        double fontSize);

    // The widest unit that a line break cannot split, and the width of the text on one line.
    static double widestUnit(const QString& text, bool bold, double fontSize);
    static double naturalWidth(const QString& text, bool bold, double fontSize);

    double width() const { return _width; }
    double height() const { return _height; }
    double fontSize() const { return _fontSize; }
    ReceiptDirection direction() const { return _direction; }
    int lineCount() const;
    // The text of each laid-out line, in order.
    QStringList lineTexts() const;

    // Where the glyphs are drawn, relative to the content box's top left corner. A line's glyphs may
    // reach above and below its line box (the type's ascent and descent are taller than it).
    QRectF inkRect() const;

    // Paints the text so that its content box starts at `topLeft`.
    void paint(QPainter& painter, QPointF topLeft) const;

private:
    // Where line `index` is drawn, relative to the content box's top left corner.
    QPointF lineOrigin(int index) const;

    static ReceiptTextLayout build(const QString& text, ReceiptAlign align, bool bold,
                                   ReceiptDirection direction, double lineHeight,
                                   std::optional<double> maxWidth, double fontSize);

    std::shared_ptr<QTextLayout> _layout;
    ReceiptAlign _align = ReceiptAlign::start;
    ReceiptDirection _direction = ReceiptDirection::leftToRight;
    double _lineHeight = 1.0;
    double _fontSize = 0;
    double _width = 0;
    double _widestLine = 0; // before the cut to the maximum width
    double _height = 0;
};

// The surface resolution every printed document is laid out and drawn at: 72 dpi, so that a font's
// point size is its size in printer dots.
constexpr int receiptDotsPerMeter = 2835;

} // namespace tpos
