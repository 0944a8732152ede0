#include "shared/services/printing/rendering/receipt_page_painter.h"

#include <QPainter>
#include <QPen>
#include <algorithm>
#include <cmath>

namespace tpos {
namespace {

double logoBand(bool hasLogo, bool narrow) {
    if (!hasLogo) return 0;
    return narrow ? 82 : 98;
}

// A given direction decides where the text sits: an English document's item with an Arabic note, or
// an amount with the "د.ك" symbol, keeps the start edge of its document. Only text without one reads
// by its script.
bool readsRightToLeft(const std::optional<ReceiptDirection>& direction, const QString& text) {
    if (direction) return *direction == ReceiptDirection::rightToLeft;
    return holdsArabic(text);
}

ReceiptDirection directionOf(const std::optional<ReceiptDirection>& direction, const QString& text) {
    return direction.value_or(receiptTextDirection(text));
}

// The height a box needs for `text` centred on its middle: the glyphs reach beyond the text's line
// boxes (the type's ascent and descent are taller than them), and keep `clear` dots from the edges.
double heightToHold(const ReceiptTextLayout& text, double clear = 3) {
    const QRectF ink = text.inkRect();
    const double reach = std::max({0.0, -ink.top(), ink.bottom() - text.height()});
    return text.height() + 2 * (reach + clear);
}

QPen stroke(double width) {
    QPen pen(Qt::black);
    pen.setWidthF(width);
    pen.setCapStyle(Qt::FlatCap);
    return pen;
}

class PageDrawing {
public:
    PageDrawing(QPainter& painter, const ReceiptPageGeometry& page) : _painter(painter), _page(page) {}

    void line(const MeasuredReceiptLine& measured, double top) {
        const ReceiptLine& line = measured.line;
        if (measured.orderBox) return orderBox(*measured.orderBox, top);
        if (measured.metaBox) return metaBox(*measured.metaBox, top);
        if (line.separator) return separator(line, top);
        if (!line.cells.isEmpty()) return tableRow(measured, top);
        plainText(measured, top);
    }

    void logo(const QImage& image, double top, double band) {
        const double boxWidth = _page.narrow ? 132 : 164;
        const double boxHeight = _page.narrow ? 62 : 76;
        if (image.width() <= 0 || image.height() <= 0) return;
        const double factor = std::min(boxWidth / image.width(), boxHeight / image.height());
        const double w = image.width() * factor;
        const double h = image.height() * factor;
        const QRectF target((_page.width - w) / 2, top + (band - h) / 2, w, h);
        _painter.drawImage(target, image);
    }

private:
    double right() const { return _page.margin + _page.contentWidth; }

    void box(double top, double height, double strokeWidth) {
        _painter.setPen(stroke(strokeWidth));
        _painter.setBrush(Qt::NoBrush);
        _painter.drawRoundedRect(QRectF(QPointF(_page.margin, top), QPointF(right(), top + height)), 8, 8);
    }

    void orderBox(const ReceiptOrderBoxLayout& layout, double top) {
        box(top, layout.height, 2);
        const QPointF corner(_page.margin, top);
        layout.title.paint(_painter, corner + layout.titleAt);
        layout.label.paint(_painter, corner + layout.labelAt);
        layout.number.paint(_painter, corner + layout.numberAt);
    }

    void metaBox(const ReceiptMetaBoxLayout& layout, double top) {
        box(top, layout.height, 1.5);
        _painter.setPen(stroke(1.5));
        for (int i = 1; i <= 2; ++i) {
            const double x = _page.margin + layout.column * i;
            _painter.drawLine(QPointF(x, top), QPointF(x, top + layout.height));
        }
        const QPointF corner(_page.margin, top);
        layout.seller.paint(_painter, corner + layout.sellerAt);
        layout.date.paint(_painter, corner + layout.dateAt);
        layout.time.paint(_painter, corner + layout.timeAt);
    }

    void separator(const ReceiptLine& line, double top) {
        const double y = top + 3;
        const double end = _page.width - _page.margin;
        if (!line.dashed) {
            _painter.setPen(stroke(2));
            _painter.drawLine(QPointF(_page.margin, y), QPointF(end, y));
            return;
        }
        _painter.setPen(stroke(1));
        for (double x = _page.margin; x < end; x += 12) {
            _painter.drawLine(QPointF(x, y), QPointF(std::min(x + 7, end), y));
        }
    }

    void tableRow(const MeasuredReceiptLine& measured, double top) {
        const ReceiptLine& line = measured.line;
        if (line.bordered) {
            _painter.setPen(stroke(line.strongBorder ? 2.4 : 1.4));
            _painter.setBrush(Qt::NoBrush);
            _painter.drawRect(QRectF(QPointF(_page.margin, top), QPointF(right(), top + measured.height)));
        }
        const QPointF corner(_page.margin, top);
        double left = _page.margin;
        for (qsizetype i = 0; i < line.cells.size(); ++i) {
            const double width = measured.cellWidths[i];
            measured.cellTexts[i].paint(_painter, corner + measured.cellTextAt[i]);
            if (line.columnDividers && i + 1 < line.cells.size()) {
                _painter.setPen(stroke(1));
                _painter.drawLine(QPointF(left + width, top), QPointF(left + width, top + measured.height));
            }
            left += width;
        }
    }

    void plainText(const MeasuredReceiptLine& measured, double top) {
        const ReceiptLine& line = measured.line;
        const ReceiptTextLayout& text = *measured.text;
        double x = _page.margin;
        if (line.align == ReceiptAlign::center) {
            x = _page.margin + (_page.contentWidth - text.width()) / 2;
        } else if (line.align == ReceiptAlign::right) {
            x = right() - text.width();
        } else if (line.align == ReceiptAlign::start && readsRightToLeft(line.direction, line.text)) {
            x = right() - text.width();
        }
        text.paint(_painter, QPointF(x, top));
    }

    QPainter& _painter;
    const ReceiptPageGeometry& _page;
};

} // namespace

ReceiptPageGeometry ReceiptPageGeometry::forWidth(int width, double fontScale) {
    ReceiptPageGeometry page;
    page.width = width;
    page.narrow = width <= 400;
    page.margin = page.narrow ? 12 : 18;
    page.contentWidth = width - 2 * page.margin;
    page.scale = fontScale * (page.narrow ? 0.94 : 1.0);
    page.textGap = page.narrow ? 4 : 5;
    return page;
}

namespace {

bool sameColumns(const ReceiptLine& a, const ReceiptLine& b) {
    if (a.cells.size() != b.cells.size() || a.columnDividers != b.columnDividers) return false;
    for (qsizetype i = 0; i < a.cells.size(); ++i) {
        if (a.cells[i].flex != b.cells[i].flex) return false;
    }
    return true;
}

bool isTableRow(const ReceiptLine& line) {
    return !line.orderBox && !line.metaBox && !line.separator && !line.cells.isEmpty();
}

// The columns of one run of table rows with the same columns (the item table, the money rows).
// Every column but the widest by flex (the item name, the label) takes the width its content needs
// on one line, or at least its widest word or amount; the widest column takes the rest and wraps.
// When even the widest words and amounts do not fit, the whole run is set in smaller type.
ReceiptColumnPlan planColumns(const ReceiptLines& lines, qsizetype first, qsizetype last, double contentWidth,
                              double scale) {
    const ReceiptLine& model = lines[first];
    const qsizetype count = model.cells.size();
    qsizetype wrapping = 0;
    for (qsizetype c = 1; c < count; ++c) {
        if (model.cells[c].flex > model.cells[wrapping].flex) wrapping = c;
    }
    ReceiptColumnPlan plan;
    for (int pass = 0; pass < 12; ++pass) {
        QList<double> least(count, 0.0);
        QList<double> whole(count, 0.0);
        for (qsizetype i = first; i <= last; ++i) {
            const ReceiptLine& row = lines[i];
            for (qsizetype c = 0; c < count; ++c) {
                const ReceiptCell& cell = row.cells[c];
                const double size = cell.size * scale * plan.fontFactor;
                const double inset = 2 * row.cellInset + 2;
                if (cell.text.trimmed().isEmpty()) continue;
                least[c] =
                    std::max(least[c], ReceiptTextLayout::widestUnit(cell.text, cell.bold, size) + inset);
                whole[c] =
                    std::max(whole[c], ReceiptTextLayout::naturalWidth(cell.text, cell.bold, size) + inset);
            }
        }
        double leastSum = 0;
        for (const double width : least)
            leastSum += width;
        if (leastSum > contentWidth && leastSum > 0) {
            // Type sizes step by whole dots, so each pass takes a little more than the ratio.
            plan.fontFactor *= contentWidth / leastSum * 0.95;
            continue;
        }
        // Room for the wrapping column: what its own words need, and a fair share of the line.
        const double wrapRoom = std::max(least[wrapping], std::min(whole[wrapping], contentWidth * 0.3));
        double wholeOthers = 0;
        for (qsizetype c = 0; c < count; ++c) {
            if (c != wrapping) wholeOthers += whole[c];
        }
        const bool othersWhole = wholeOthers + wrapRoom <= contentWidth;
        plan.widths = QList<double>(count, 0.0);
        double used = 0;
        for (qsizetype c = 0; c < count; ++c) {
            if (c == wrapping) continue;
            plan.widths[c] = othersWhole ? whole[c] : least[c];
            plan.widths[c] = std::max(plan.widths[c], 2 * model.cellInset + 2);
            used += plan.widths[c];
        }
        plan.widths[wrapping] = std::max(1.0, contentWidth - used);
        return plan;
    }
    // Not reached in practice: fall back to the flex shares.
    double flexSum = 0;
    for (const ReceiptCell& cell : model.cells)
        flexSum += cell.flex;
    plan.widths.clear();
    for (const ReceiptCell& cell : model.cells)
        plan.widths.append(flexSum > 0 ? contentWidth * cell.flex / flexSum : 0);
    return plan;
}

} // namespace

QList<ReceiptColumnPlan> ReceiptPagePainter::planTables(const ReceiptLines& lines, double contentWidth,
                                                        double scale) {
    QList<ReceiptColumnPlan> plans(lines.size());
    qsizetype i = 0;
    while (i < lines.size()) {
        if (!isTableRow(lines[i])) {
            ++i;
            continue;
        }
        qsizetype last = i;
        while (last + 1 < lines.size() && isTableRow(lines[last + 1]) &&
               sameColumns(lines[i], lines[last + 1]))
            ++last;
        const ReceiptColumnPlan plan = planColumns(lines, i, last, contentWidth, scale);
        for (qsizetype k = i; k <= last; ++k)
            plans[k] = plan;
        i = last + 1;
    }
    return plans;
}

MeasuredReceiptLine ReceiptPagePainter::measureLine(const ReceiptLine& line, const ReceiptPageGeometry& page,
                                                    const ReceiptPageOptions& options,
                                                    const ReceiptColumnPlan& plan) {
    const double contentWidth = page.contentWidth;
    const double scale = page.scale;
    MeasuredReceiptLine measured;
    measured.line = line;
    if (line.orderBox) {
        measured.orderBox = orderBoxLayout(line, page, options);
        measured.height = measured.orderBox->height;
    } else if (line.metaBox) {
        measured.metaBox = metaBoxLayout(line, page, options);
        measured.height = measured.metaBox->height;
    } else if (line.separator) {
        measured.height = line.dashed ? 8 : 12;
    } else if (!line.cells.isEmpty()) {
        double flexSum = 0;
        for (const ReceiptCell& cell : line.cells)
            flexSum += cell.flex;
        const bool planned = plan.widths.size() == line.cells.size();
        double tallest = 0;
        for (qsizetype i = 0; i < line.cells.size(); ++i) {
            const ReceiptCell& cell = line.cells[i];
            const double width = planned       ? plan.widths[i]
                                 : flexSum > 0 ? contentWidth * cell.flex / flexSum
                                               : 0;
            measured.cellWidths.append(width);
            measured.cellTexts.append(ReceiptTextLayout::wrapped(
                cell.text, cell.align, cell.bold, directionOf(cell.direction, cell.text), 1.2,
                std::max(1.0, width - 2 * line.cellInset), cell.size * scale * plan.fontFactor));
            tallest = std::max(tallest, measured.cellTexts.last().height());
        }
        measured.height = tallest + 2 * line.verticalPadding;
        // Cells run left to right in list order; each text is centred on the row's middle.
        double left = 0;
        for (qsizetype i = 0; i < line.cells.size(); ++i) {
            const ReceiptCell& cell = line.cells[i];
            const ReceiptTextLayout& text = measured.cellTexts[i];
            const double width = measured.cellWidths[i];
            const bool rtl = readsRightToLeft(cell.direction, cell.text);
            double x = left + line.cellInset;
            if (cell.align == ReceiptAlign::center) {
                x = left + (width - text.width()) / 2;
            } else if (cell.align == ReceiptAlign::right || (cell.align == ReceiptAlign::end && !rtl) ||
                       (cell.align == ReceiptAlign::start && rtl)) {
                x = left + width - text.width() - line.cellInset;
            }
            measured.cellTextAt.append(QPointF(x, (measured.height - text.height()) / 2));
            left += width;
        }
    } else {
        measured.text = ReceiptTextLayout::wrapped(line.text, line.align, line.bold,
                                                   directionOf(line.direction, line.text), line.lineHeight,
                                                   contentWidth, line.size * scale);
        measured.height = measured.text->height() + page.textGap;
    }
    measured.totalHeight = line.topGap + measured.height + line.bottomGap;
    return measured;
}

// The queue number and its label keep the end of the box; the title takes the start, at most half
// the box and never any of the number's room, and wraps onto as many lines as it needs: the box grows
// to hold them, so no text is drawn over another or over the box's edge.
// Fixed right to left, an English title "Cash Customer (Pickup)" printed as "(Cash Customer (Pickup" and
// the time "9:05 PM" as "PM 9:05"; English documents therefore lay these texts out left to right.
ReceiptOrderBoxLayout ReceiptPagePainter::orderBoxLayout(const ReceiptLine& line,
                                                         const ReceiptPageGeometry& page,
                                                         const ReceiptPageOptions& options) {
    const double inset = 16;  // from the box's sides to its texts
    const double between = 8; // between the title and the number, as between the label and it
    const double contentWidth = page.contentWidth;
    ReceiptOrderBoxLayout box;
    box.label = ReceiptTextLayout::singleLine(QStringLiteral("رقم الطلب"), ReceiptDirection::rightToLeft,
                                              contentWidth / 4, 14 * page.scale);
    box.number = ReceiptTextLayout::singleLine(line.orderNumber, ReceiptDirection::leftToRight,
                                               contentWidth / 2 - box.label.width() - 8, 16 * page.scale);
    double labelX = 0;
    double numberX = 0;
    if (options.arabicBoxes) {
        labelX = contentWidth - inset - box.label.width();
        numberX = labelX - box.number.width() - 8;
    } else {
        numberX = contentWidth - inset - box.number.width();
        labelX = numberX - box.label.width() - 8;
    }
    const double titleRoom = std::min(contentWidth / 2, std::min(labelX, numberX) - between - inset);
    box.title =
        ReceiptTextLayout::wrapped(line.orderTitle, ReceiptAlign::center, true, boxTextDirection(options),
                                   1.1, std::max(1.0, titleRoom), 16 * page.scale);
    // Each text is centred on the box's middle; the box is tall enough for the glyphs of the tallest.
    box.height = std::max({contentWidth >= 380 ? 64.0 : 52.0, heightToHold(box.title),
                           heightToHold(box.label), heightToHold(box.number)});
    box.titleAt = QPointF(inset, (box.height - box.title.height()) / 2);
    box.labelAt = QPointF(labelX, (box.height - box.label.height()) / 2);
    box.numberAt = QPointF(numberX, (box.height - box.number.height()) / 2);
    return box;
}

// Three equal columns, each text centred in its own and wrapped inside it: a long cashier name takes
// more lines (a single word wider than the column, smaller type), and the box grows to hold the
// tallest text, so none is drawn over a column's rule, the box's edge or what follows the box.
ReceiptMetaBoxLayout ReceiptPagePainter::metaBoxLayout(const ReceiptLine& line,
                                                       const ReceiptPageGeometry& page,
                                                       const ReceiptPageOptions& options) {
    ReceiptMetaBoxLayout box;
    box.column = page.contentWidth / 3;
    const auto text = [&](const QString& value, ReceiptDirection direction) {
        return ReceiptTextLayout::wrapped(value, ReceiptAlign::center, true, direction, 1.1, box.column - 8,
                                          13 * page.scale);
    };
    box.seller = text(line.sellerText, boxTextDirection(options));
    box.date = text(line.dateText, ReceiptDirection::leftToRight);
    box.time = text(line.timeText, boxTextDirection(options));
    box.height = std::max({page.contentWidth >= 380 ? 48.0 : 40.0, heightToHold(box.seller),
                           heightToHold(box.date), heightToHold(box.time)});
    const auto place = [&](const ReceiptTextLayout& layout, int column) {
        return QPointF(box.column * column + (box.column - layout.width()) / 2,
                       (box.height - layout.height()) / 2);
    };
    box.sellerAt = place(box.seller, 2);
    box.dateAt = place(box.date, 1);
    box.timeAt = place(box.time, 0);
    return box;
}

ReceiptDirection ReceiptPagePainter::boxTextDirection(const ReceiptPageOptions& options) {
    return options.arabicBoxes ? ReceiptDirection::rightToLeft : ReceiptDirection::leftToRight;
}

QImage ReceiptPagePainter::paint(const ReceiptLines& lines, const QImage& logo,
                                 const ReceiptPageOptions& options) {
    const auto page = ReceiptPageGeometry::forWidth(options.width, options.fontScale);
    const bool hasLogo = !logo.isNull();
    const double band = logoBand(hasLogo, page.narrow);

    QList<MeasuredReceiptLine> measured;
    measured.reserve(lines.size());
    double height = page.margin + band + 10 + page.margin;
    const QList<ReceiptColumnPlan> plans = planTables(lines, page.contentWidth, page.scale);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        measured.append(measureLine(lines[i], page, options, plans[i]));
        height += measured.last().totalHeight;
    }

    QImage image(options.width, static_cast<int>(std::ceil(height)), QImage::Format_RGBA8888_Premultiplied);
    if (image.isNull()) return image;
    image.setDotsPerMeterX(receiptDotsPerMeter);
    image.setDotsPerMeterY(receiptDotsPerMeter);
    image.fill(Qt::white);

    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                           QPainter::SmoothPixmapTransform);
    PageDrawing drawing(painter, page);

    double y = page.margin;
    if (hasLogo && !options.logoAfterFirstLine) {
        drawing.logo(logo, y, band);
        y += band;
    }
    for (qsizetype i = 0; i < measured.size(); ++i) {
        const MeasuredReceiptLine& line = measured[i];
        const double top = y + line.line.topGap;
        drawing.line(line, top);
        y = top + line.height + line.line.bottomGap;
        const bool textOrRow = !line.line.orderBox && !line.line.metaBox && !line.line.separator;
        if (i == 0 && hasLogo && options.logoAfterFirstLine && textOrRow) {
            drawing.logo(logo, y, band);
            y += band;
        }
    }
    painter.end();
    return image;
}

} // namespace tpos
