#pragma once

#include "shared/services/printing/layouts/receipt_line.h"
#include "shared/services/printing/rendering/receipt_text_layout.h"

#include <QImage>
#include <QList>
#include <optional>

namespace tpos {

// The order box's texts laid out and placed. Each position is the top left corner of the text's
// content box, measured from the box's own top left corner (the page margin, the line's top).
struct ReceiptOrderBoxLayout {
    ReceiptTextLayout title;  // customer and service
    ReceiptTextLayout label;  // "رقم الطلب"
    ReceiptTextLayout number; // the queue number
    QPointF titleAt;
    QPointF labelAt;
    QPointF numberAt;
    double height = 0; // of the box
};

// The seller, date and time box's texts laid out and placed, each in its own column (seller on the
// right, date in the middle, time on the left). Positions as in the order box.
struct ReceiptMetaBoxLayout {
    ReceiptTextLayout seller;
    ReceiptTextLayout date;
    ReceiptTextLayout time;
    QPointF sellerAt;
    QPointF dateAt;
    QPointF timeAt;
    double column = 0; // width of each of the three columns
    double height = 0; // of the box
};

// A line after layout.
struct MeasuredReceiptLine {
    ReceiptLine line;
    std::optional<ReceiptTextLayout> text;         // plain text lines
    std::optional<ReceiptOrderBoxLayout> orderBox; // the order box
    std::optional<ReceiptMetaBoxLayout> metaBox;   // the seller, date and time box
    QList<ReceiptTextLayout> cellTexts;            // table rows, in cell order
    QList<double> cellWidths;                      // table rows, in cell order
    QList<QPointF> cellTextAt;                     // table rows, from the row's top left corner
    double height = 0;                             // drawn height
    double totalHeight = 0;                        // topGap + height + bottomGap
};

// The column widths of a run of table rows and the factor applied to their type (1 unless the
// widest words and amounts do not fit the line otherwise). No widths: the cells' flex shares.
struct ReceiptColumnPlan {
    QList<double> widths;
    double fontFactor = 1.0;
};

// Page geometry of a document `width` dots wide; narrow heads (58 mm) get tighter margins and type.
struct ReceiptPageGeometry {
    int width = 576;
    bool narrow = false;
    double margin = 18;
    double contentWidth = 540;
    double scale = 1.5;
    double textGap = 5;

    static ReceiptPageGeometry forWidth(int width, double fontScale);
};

struct ReceiptPageOptions {
    int width = 576;
    double fontScale = 1.5;
    // Order and seller boxes of Arabic and bilingual documents ("ar" and "both" settings) put the
    // order label right of the number and read right to left; English ones read left to right.
    bool arabicBoxes = true;
    bool logoAfterFirstLine = false;
};

// Draws a document's lines off screen, black on white, one unit per printer dot.
class ReceiptPagePainter {
public:
    // The picture, `options.width` dots wide, as RGBA bytes. A null image when it cannot be allocated.
    static QImage paint(const ReceiptLines& lines, const QImage& logo, const ReceiptPageOptions& options);

    static MeasuredReceiptLine measureLine(const ReceiptLine& line, const ReceiptPageGeometry& page,
                                           const ReceiptPageOptions& options,
                                           const ReceiptColumnPlan& plan = {});
    // One plan per line: runs of table rows with the same columns share theirs.
    static QList<ReceiptColumnPlan> planTables(const ReceiptLines& lines, double contentWidth, double scale);
    // The order box of `line` as it is printed.
    static ReceiptOrderBoxLayout orderBoxLayout(const ReceiptLine& line, const ReceiptPageGeometry& page,
                                                const ReceiptPageOptions& options);
    // The seller, date and time box of `line` as it is printed.
    static ReceiptMetaBoxLayout metaBoxLayout(const ReceiptLine& line, const ReceiptPageGeometry& page,
                                              const ReceiptPageOptions& options);
    // Direction of the order title, seller and time texts.
    static ReceiptDirection boxTextDirection(const ReceiptPageOptions& options);
};

} // namespace tpos
