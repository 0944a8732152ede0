#include "shared/ui/widgets/product_image_fallback.h"

#include "shared/ui/theme/app_theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QTextBoundaryFinder>

namespace tpos {

ProductImageFallback::ProductImageFallback(QString name, QWidget* parent)
    : QWidget(parent), _name(std::move(name)) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setToolTip(_name);
}

int ProductImageFallback::hue(const QString& name) {
    std::int64_t sum = 0;
    for (const QChar unit : name)
        sum += unit.unicode();
    return static_cast<int>(sum % 360);
}

QString ProductImageFallback::initials(const QString& name) {
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, name);
    qsizetype end = 0;
    for (int taken = 0; taken < 2; ++taken) {
        const qsizetype next = graphemes.toNextBoundary();
        if (next < 0) break;
        end = next;
    }
    return name.left(end).toUpper();
}

void paintShoppingBag(QPainter& painter, const QRectF& rect, const QColor& color) {
    const qreal side = std::min(rect.width(), rect.height());
    const QRectF box(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side);
    QPen pen(color, std::max<qreal>(1.5, side / 14.0));
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(Qt::RoundCap);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const QRectF body(box.left() + side * 0.16, box.top() + side * 0.32, side * 0.68, side * 0.58);
    painter.drawRoundedRect(body, side * 0.08, side * 0.08);
    QPainterPath handle;
    const QRectF arc(box.left() + side * 0.34, box.top() + side * 0.1, side * 0.32, side * 0.4);
    handle.arcMoveTo(arc, 180);
    handle.arcTo(arc, 180, -180);
    painter.drawPath(handle);
    painter.restore();
}

void ProductImageFallback::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), background(_name));
    QColor icon = foreground(_name);
    icon.setAlphaF(0.7);
    const QString letters = initials(_name);
    QFont font = AppTheme::font(AppTheme::TextRole::title, AppTheme::Weight::black, this->font());
    const QFontMetricsF metrics(font);
    const qreal iconSize = 32;
    const qreal textHeight = letters.isEmpty() ? 0 : 6 + metrics.height();
    const qreal top = (height() - iconSize - textHeight) / 2;
    paintShoppingBag(painter, QRectF((width() - iconSize) / 2, top, iconSize, iconSize), icon);
    if (letters.isEmpty()) return;
    painter.setFont(font);
    painter.setPen(foreground(_name));
    const QRectF textRect(8, top + iconSize + 6, std::max<qreal>(0, width() - 16), metrics.height());
    painter.drawText(textRect, Qt::AlignCenter | Qt::TextSingleLine,
                     metrics.elidedText(letters, Qt::ElideRight, textRect.width()));
}

} // namespace tpos
