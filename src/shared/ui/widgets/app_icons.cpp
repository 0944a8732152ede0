#include "shared/ui/widgets/app_icons.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <functional>

namespace tpos {

namespace {

// Draws on a 24 × 24 grid, scaled to whatever size is asked for.
using Drawing = std::function<void(QPainter&)>;

class LineIconEngine final : public QIconEngine {
public:
    LineIconEngine(QColor color, Drawing draw) : _color(color), _draw(std::move(draw)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->translate(rect.topLeft());
        painter->scale(rect.width() / 24.0, rect.height() / 24.0);
        QColor color = _color;
        if (mode == QIcon::Disabled) color.setAlphaF(0.4f);
        QPen pen(color, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        _draw(*painter);
        painter->restore();
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        QPixmap pixmap(size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return pixmap;
    }

    QIconEngine* clone() const override { return new LineIconEngine(_color, _draw); }

private:
    QColor _color;
    Drawing _draw;
};

QIcon make(QColor color, Drawing draw) {
    return QIcon(new LineIconEngine(color, std::move(draw)));
}

void drawEye(QPainter& p) {
    QPainterPath outline;
    outline.moveTo(2, 12);
    outline.quadTo(12, 2, 22, 12);
    outline.quadTo(12, 22, 2, 12);
    p.drawPath(outline);
    p.drawEllipse(QPointF(12, 12), 3, 3);
}

} // namespace

QIcon AppIcons::phone(QColor color) {
    return make(color, [](QPainter& p) {
        QPainterPath handset;
        handset.moveTo(6, 3);
        handset.lineTo(9, 3);
        handset.lineTo(10.5, 7.5);
        handset.lineTo(8.5, 9);
        handset.quadTo(10.5, 13.5, 15, 15.5);
        handset.lineTo(16.5, 13.5);
        handset.lineTo(21, 15);
        handset.lineTo(21, 18);
        handset.quadTo(21, 21, 18, 21);
        handset.quadTo(3, 19.5, 3, 6);
        handset.quadTo(3, 3, 6, 3);
        p.drawPath(handset);
    });
}

QIcon AppIcons::lock(QColor color) {
    return make(color, [](QPainter& p) {
        p.drawRoundedRect(QRectF(4.5, 10.5, 15, 10.5), 2, 2);
        QPainterPath shackle;
        shackle.moveTo(8, 10.5);
        shackle.lineTo(8, 7);
        shackle.arcTo(QRectF(8, 3, 8, 8), 180, -180);
        shackle.lineTo(16, 10.5);
        p.drawPath(shackle);
    });
}

QIcon AppIcons::eye(QColor color) {
    return make(color, drawEye);
}

QIcon AppIcons::eyeOff(QColor color) {
    return make(color, [](QPainter& p) {
        drawEye(p);
        p.drawLine(QPointF(4, 20), QPointF(20, 4));
    });
}

QIcon AppIcons::signIn(QColor color) {
    return make(color, [](QPainter& p) {
        QPainterPath door;
        door.moveTo(14, 3);
        door.lineTo(19, 3);
        door.quadTo(21, 3, 21, 5);
        door.lineTo(21, 19);
        door.quadTo(21, 21, 19, 21);
        door.lineTo(14, 21);
        p.drawPath(door);
        p.drawLine(QPointF(3, 12), QPointF(15, 12));
        QPainterPath head;
        head.moveTo(11, 8);
        head.lineTo(15, 12);
        head.lineTo(11, 16);
        p.drawPath(head);
    });
}

} // namespace tpos
