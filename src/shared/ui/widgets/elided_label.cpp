#include "shared/ui/widgets/elided_label.h"

#include <QPainter>
#include <QStyle>
#include <QTextLayout>
#include <algorithm>

namespace tpos {

ElidedLabel::ElidedLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setToolTip(text);
    setWordWrap(false);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setMinimumWidth(10);
}

void ElidedLabel::setMaximumLines(int lines) {
    _maximumLines = std::max(1, lines);
    // Over one line the height follows the width: a layout gives it the lines the width needs.
    QSizePolicy policy(QSizePolicy::Ignored, _maximumLines > 1 ? QSizePolicy::Preferred : QSizePolicy::Fixed);
    policy.setHeightForWidth(_maximumLines > 1);
    setSizePolicy(policy);
    updateGeometry();
    update();
}

int ElidedLabel::heightOf(int lines) const {
    return fontMetrics().height() + 4 + (std::max(lines, 1) - 1) * fontMetrics().lineSpacing();
}

QSize ElidedLabel::sizeHint() const {
    return {fontMetrics().horizontalAdvance(text()), heightOf(1)};
}

QSize ElidedLabel::minimumSizeHint() const {
    return {10, heightOf(1)};
}

bool ElidedLabel::hasHeightForWidth() const {
    return _maximumLines > 1;
}

int ElidedLabel::heightForWidth(int width) const {
    const QMargins margins = contentsMargins();
    return heightOf(static_cast<int>(linesFor(width - margins.left() - margins.right()).size()));
}

QStringList ElidedLabel::linesFor(int width) const {
    const QString whole = text();
    if (_maximumLines == 1 || width <= 0) return {fontMetrics().elidedText(whole, Qt::ElideRight, width)};
    QStringList lines;
    QTextLayout layout(whole, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTextDirection(layoutDirection());
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        if (lines.size() == _maximumLines - 1) {
            // The last line takes what is left, cut when it does not fit.
            lines << fontMetrics().elidedText(whole.mid(line.textStart()).trimmed(), Qt::ElideRight, width);
            break;
        }
        lines << whole.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    if (lines.isEmpty()) lines << QString();
    return lines;
}

QStringList ElidedLabel::shownLines() const {
    return linesFor(contentsRect().width());
}

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    const QRect area = contentsRect();
    const QStringList lines = linesFor(area.width());
    // The lines stand as one block where the alignment puts a single line.
    const int spacing = fontMetrics().lineSpacing();
    const int blockHeight = fontMetrics().height() + (static_cast<int>(lines.size()) - 1) * spacing;
    int top = area.top();
    if (alignment() & Qt::AlignVCenter)
        top += (area.height() - blockHeight) / 2;
    else if (alignment() & Qt::AlignBottom)
        top = area.bottom() + 1 - blockHeight;
    // The side is fixed here from the label's own direction, so a leading alignment keeps to the start
    // edge of the label's language (right in Arabic) whatever script the text is in.
    const Qt::Alignment horizontal =
        QStyle::visualAlignment(layoutDirection(), alignment() & Qt::AlignHorizontal_Mask) |
        Qt::AlignAbsolute;
    for (const QString& line : lines) {
        painter.drawText(QRect(area.left(), top, area.width(), fontMetrics().height()),
                         static_cast<int>(horizontal | Qt::AlignVCenter) | Qt::TextSingleLine, line);
        top += spacing;
    }
}

} // namespace tpos
