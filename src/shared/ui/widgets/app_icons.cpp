#include "shared/ui/widgets/app_icons.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <functional>
#include <iterator>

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
    return glyph(AppGlyph::lock, color);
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

namespace {
void drawCloud(QPainter& p) {
    QPainterPath cloud;
    cloud.moveTo(7, 18);
    cloud.quadTo(2.5, 18, 2.5, 14);
    cloud.quadTo(2.5, 10.5, 6.5, 10.5);
    cloud.quadTo(7.5, 5, 12.5, 5);
    cloud.quadTo(17.5, 5, 18, 10);
    cloud.quadTo(21.5, 10.5, 21.5, 14);
    cloud.quadTo(21.5, 18, 17.5, 18);
    cloud.closeSubpath();
    p.drawPath(cloud);
}

void drawPerson(QPainter& p, qreal x, qreal scale) {
    p.drawEllipse(QPointF(x, 8), 3.2 * scale, 3.2 * scale);
    QPainterPath body;
    body.moveTo(x - 6 * scale, 20);
    body.quadTo(x - 6 * scale, 13.5, x, 13.5);
    body.quadTo(x + 6 * scale, 13.5, x + 6 * scale, 20);
    p.drawPath(body);
}

void drawChevron(QPainter& p, bool left) {
    QPainterPath path;
    path.moveTo(left ? 15 : 9, 5);
    path.lineTo(left ? 8 : 16, 12);
    path.lineTo(left ? 15 : 9, 19);
    p.drawPath(path);
}

void drawMenuGlyph(QPainter& p) {
    for (qreal y : {6.0, 12.0, 18.0})
        p.drawLine(QPointF(4, y), QPointF(20, y));
}

void drawSidebarGlyph(QPainter& p) {
    p.drawRoundedRect(QRectF(3, 4, 18, 16), 2.5, 2.5);
    p.drawLine(QPointF(9.5, 4), QPointF(9.5, 20));
}

void drawBackGlyph(QPainter& p) {
    p.drawLine(QPointF(4, 12), QPointF(20, 12));
    QPainterPath head;
    head.moveTo(10, 6);
    head.lineTo(4, 12);
    head.lineTo(10, 18);
    p.drawPath(head);
}

void drawChevronLeftGlyph(QPainter& p) {
    drawChevron(p, true);
}

void drawChevronRightGlyph(QPainter& p) {
    drawChevron(p, false);
}

void drawHomeGlyph(QPainter& p) {
    for (const QRectF& r :
         {QRectF(4, 4, 7, 7), QRectF(13, 4, 7, 7), QRectF(4, 13, 7, 7), QRectF(13, 13, 7, 7)})
        p.drawRoundedRect(r, 1.5, 1.5);
}

void drawCartGlyph(QPainter& p) {
    QPainterPath basket;
    basket.moveTo(2.5, 4);
    basket.lineTo(5, 4);
    basket.lineTo(7.5, 15);
    basket.lineTo(18.5, 15);
    basket.lineTo(20.5, 7.5);
    basket.lineTo(6, 7.5);
    p.drawPath(basket);
    p.drawEllipse(QPointF(9, 19), 1.4, 1.4);
    p.drawEllipse(QPointF(17, 19), 1.4, 1.4);
}

void drawCreditCardGlyph(QPainter& p) {
    p.drawRoundedRect(QRectF(2.5, 5, 19, 14), 2, 2);
    p.drawLine(QPointF(2.5, 9.5), QPointF(21.5, 9.5));
    p.drawLine(QPointF(6, 15), QPointF(10, 15));
}

void drawTicketGlyph(QPainter& p) {
    QPainterPath t;
    t.moveTo(3, 6);
    t.lineTo(21, 6);
    t.lineTo(21, 10);
    t.arcTo(QRectF(19, 10, 4, 4), 90, 180);
    t.lineTo(21, 18);
    t.lineTo(3, 18);
    t.lineTo(3, 14);
    t.arcTo(QRectF(1, 10, 4, 4), -90, 180);
    t.closeSubpath();
    p.drawPath(t);
    p.drawLine(QPointF(14, 7), QPointF(14, 17));
}

void drawDocumentGlyph(QPainter& p) {
    QPainterPath d;
    d.moveTo(14, 3);
    d.lineTo(6, 3);
    d.lineTo(6, 21);
    d.lineTo(18, 21);
    d.lineTo(18, 7);
    d.closeSubpath();
    p.drawPath(d);
    p.drawLine(QPointF(9, 12), QPointF(15, 12));
    p.drawLine(QPointF(9, 16), QPointF(15, 16));
}

void drawPeopleGlyph(QPainter& p) {
    drawPerson(p, 9, 1.0);
    p.drawArc(QRectF(14, 5, 6, 6), -60 * 16, 240 * 16);
    p.drawLine(QPointF(17.5, 13.5), QPointF(21.5, 19.5));
}

void drawGroupGlyph(QPainter& p) {
    drawPerson(p, 7.5, 0.75);
    drawPerson(p, 16.5, 0.75);
}

void drawBoxGlyph(QPainter& p) {
    QPainterPath b;
    b.moveTo(12, 3);
    b.lineTo(20.5, 7.5);
    b.lineTo(20.5, 16.5);
    b.lineTo(12, 21);
    b.lineTo(3.5, 16.5);
    b.lineTo(3.5, 7.5);
    b.closeSubpath();
    p.drawPath(b);
    QPainterPath inner;
    inner.moveTo(3.5, 7.5);
    inner.lineTo(12, 12);
    inner.lineTo(20.5, 7.5);
    inner.moveTo(12, 12);
    inner.lineTo(12, 21);
    p.drawPath(inner);
}

void drawClockGlyph(QPainter& p) {
    p.drawEllipse(QPointF(12, 12), 9, 9);
    p.drawLine(QPointF(12, 7), QPointF(12, 12));
    p.drawLine(QPointF(12, 12), QPointF(15.5, 14));
}

void drawSyncGlyph(QPainter& p) {
    p.drawArc(QRectF(4, 4, 16, 16), 30 * 16, 150 * 16);
    p.drawArc(QRectF(4, 4, 16, 16), 210 * 16, 150 * 16);
    QPainterPath heads;
    heads.moveTo(18.9, 3.5);
    heads.lineTo(18.9, 8);
    heads.lineTo(14.5, 8);
    heads.moveTo(5.1, 20.5);
    heads.lineTo(5.1, 16);
    heads.lineTo(9.5, 16);
    p.drawPath(heads);
}

void drawPrinterGlyph(QPainter& p) {
    p.drawRect(QRectF(7, 3, 10, 5));
    p.drawRoundedRect(QRectF(3, 8, 18, 9), 2, 2);
    p.drawRect(QRectF(7, 14, 10, 7));
}

void drawHandheldGlyph(QPainter& p) {
    p.drawRoundedRect(QRectF(6, 2.5, 12, 19), 2.5, 2.5);
    p.drawRect(QRectF(8.5, 5.5, 7, 5));
    p.drawPoint(QPointF(9.5, 14));
    p.drawPoint(QPointF(14.5, 14));
    p.drawPoint(QPointF(9.5, 17.5));
    p.drawPoint(QPointF(14.5, 17.5));
}

void drawGearGlyph(QPainter& p) {
    p.drawEllipse(QPointF(12, 12), 3, 3);
    QPainterPath teeth;
    for (int i = 0; i < 8; ++i) {
        const qreal a = i * M_PI / 4;
        teeth.moveTo(12 + 6 * std::cos(a), 12 + 6 * std::sin(a));
        teeth.lineTo(12 + 9 * std::cos(a), 12 + 9 * std::sin(a));
    }
    p.drawPath(teeth);
    p.drawEllipse(QPointF(12, 12), 6.5, 6.5);
}

void drawSignOutGlyph(QPainter& p) {
    QPainterPath door;
    door.moveTo(10, 3);
    door.lineTo(5, 3);
    door.quadTo(3, 3, 3, 5);
    door.lineTo(3, 19);
    door.quadTo(3, 21, 5, 21);
    door.lineTo(10, 21);
    p.drawPath(door);
    p.drawLine(QPointF(9, 12), QPointF(21, 12));
    QPainterPath head;
    head.moveTo(17, 8);
    head.lineTo(21, 12);
    head.lineTo(17, 16);
    p.drawPath(head);
}

void drawCloudCheckGlyph(QPainter& p) {
    drawCloud(p);
    QPainterPath tick;
    tick.moveTo(9, 12.5);
    tick.lineTo(11.5, 15);
    tick.lineTo(15.5, 10.5);
    p.drawPath(tick);
}

void drawCloudOffGlyph(QPainter& p) {
    drawCloud(p);
    p.drawLine(QPointF(3, 3), QPointF(21, 21));
}

void drawWarningGlyph(QPainter& p) {
    QPainterPath tri;
    tri.moveTo(12, 3);
    tri.lineTo(22, 20.5);
    tri.lineTo(2, 20.5);
    tri.closeSubpath();
    p.drawPath(tri);
    p.drawLine(QPointF(12, 9.5), QPointF(12, 14));
    p.drawPoint(QPointF(12, 17.5));
}

void drawGlobeGlyph(QPainter& p) {
    p.drawEllipse(QPointF(12, 12), 9, 9);
    p.drawEllipse(QPointF(12, 12), 4, 9);
    p.drawLine(QPointF(3, 12), QPointF(21, 12));
}

void drawPercentGlyph(QPainter& p) {
    p.drawLine(QPointF(19, 5), QPointF(5, 19));
    p.drawEllipse(QPointF(7, 7), 2.5, 2.5);
    p.drawEllipse(QPointF(17, 17), 2.5, 2.5);
}

void drawPaymentsGlyph(QPainter& p) {
    p.drawRoundedRect(QRectF(2.5, 6, 19, 12), 2, 2);
    p.drawEllipse(QPointF(12, 12), 2.8, 2.8);
    p.drawPoint(QPointF(6, 12));
    p.drawPoint(QPointF(18, 12));
}

void drawBackspaceGlyph(QPainter& p) {
    QPainterPath key;
    key.moveTo(8, 5);
    key.lineTo(21, 5);
    key.lineTo(21, 19);
    key.lineTo(8, 19);
    key.lineTo(2, 12);
    key.closeSubpath();
    p.drawPath(key);
    p.drawLine(QPointF(11, 9), QPointF(17, 15));
    p.drawLine(QPointF(17, 9), QPointF(11, 15));
}

void drawShiftArrow(QPainter& p, bool filled) {
    QPainterPath arrow;
    arrow.moveTo(12, 3);
    arrow.lineTo(21, 12);
    arrow.lineTo(16, 12);
    arrow.lineTo(16, 20);
    arrow.lineTo(8, 20);
    arrow.lineTo(8, 12);
    arrow.lineTo(3, 12);
    arrow.closeSubpath();
    if (filled) p.setBrush(p.pen().color());
    p.drawPath(arrow);
}

void drawShiftGlyph(QPainter& p) {
    drawShiftArrow(p, false);
}

void drawShiftFilledGlyph(QPainter& p) {
    drawShiftArrow(p, true);
}

void drawClearAllGlyph(QPainter& p) {
    p.drawLine(QPointF(4, 7), QPointF(16, 7));
    p.drawLine(QPointF(6, 12), QPointF(18, 12));
    p.drawLine(QPointF(8, 17), QPointF(20, 17));
}

void drawCheckGlyph(QPainter& p) {
    QPainterPath tick;
    tick.moveTo(4.5, 12.5);
    tick.lineTo(9.5, 17.5);
    tick.lineTo(19.5, 6.5);
    p.drawPath(tick);
}

void drawCheckCircleGlyph(QPainter& p) {
    p.drawEllipse(QPointF(12, 12), 9, 9);
    QPainterPath tick;
    tick.moveTo(8, 12.5);
    tick.lineTo(11, 15.5);
    tick.lineTo(16.5, 9);
    p.drawPath(tick);
}

void drawErrorOutlineGlyph(QPainter& p) {
    p.drawEllipse(QPointF(12, 12), 9, 9);
    p.drawLine(QPointF(12, 7), QPointF(12, 13));
    p.drawPoint(QPointF(12, 16.5));
}

void drawCloseGlyph(QPainter& p) {
    p.drawLine(QPointF(6, 6), QPointF(18, 18));
    p.drawLine(QPointF(18, 6), QPointF(6, 18));
}

void drawDownloadGlyph(QPainter& p) {
    p.drawLine(QPointF(12, 3), QPointF(12, 15));
    QPainterPath head;
    head.moveTo(7, 10);
    head.lineTo(12, 15);
    head.lineTo(17, 10);
    p.drawPath(head);
    p.drawLine(QPointF(4, 20), QPointF(20, 20));
}

void drawSearchGlyph(QPainter& p) {
    p.drawEllipse(QPointF(10.5, 10.5), 6.5, 6.5);
    p.drawLine(QPointF(15.5, 15.5), QPointF(21, 21));
}

void drawInboxGlyph(QPainter& p) {
    QPainterPath tray;
    tray.moveTo(3, 13);
    tray.lineTo(6, 4);
    tray.lineTo(18, 4);
    tray.lineTo(21, 13);
    tray.lineTo(21, 20);
    tray.lineTo(3, 20);
    tray.closeSubpath();
    p.drawPath(tray);
    QPainterPath slot;
    slot.moveTo(3, 13);
    slot.lineTo(8, 13);
    slot.lineTo(9.5, 16);
    slot.lineTo(14.5, 16);
    slot.lineTo(16, 13);
    slot.lineTo(21, 13);
    p.drawPath(slot);
}

// A pencil leaning right, its tip at the lower left.
void drawEditGlyph(QPainter& p) {
    QPainterPath pencil;
    pencil.moveTo(4, 20);
    pencil.lineTo(5, 15.5);
    pencil.lineTo(15.5, 5);
    pencil.quadTo(17, 3.5, 18.5, 5);
    pencil.lineTo(19, 5.5);
    pencil.quadTo(20.5, 7, 19, 8.5);
    pencil.lineTo(8.5, 19);
    pencil.closeSubpath();
    p.drawPath(pencil);
    p.drawLine(QPointF(13.5, 7), QPointF(17, 10.5));
}

// A map pin: a round head narrowing to its point.
void drawLocationGlyph(QPainter& p) {
    QPainterPath pin;
    pin.moveTo(12, 21.5);
    pin.cubicTo(8.5, 17.5, 5, 13.5, 5, 9.5);
    pin.arcTo(QRectF(5, 2.5, 14, 14), 180, -180);
    pin.cubicTo(19, 13.5, 15.5, 17.5, 12, 21.5);
    p.drawPath(pin);
    p.drawEllipse(QPointF(12, 9.5), 2.5, 2.5);
}

void drawPlusGlyph(QPainter& p) {
    p.drawLine(QPointF(12, 5), QPointF(12, 19));
    p.drawLine(QPointF(5, 12), QPointF(19, 12));
}

void drawMinusGlyph(QPainter& p) {
    p.drawLine(QPointF(5, 12), QPointF(19, 12));
}

void drawInfoGlyph(QPainter& p) {
    p.drawEllipse(QPointF(12, 12), 9, 9);
    p.drawLine(QPointF(12, 11), QPointF(12, 17));
    p.drawPoint(QPointF(12, 7.5));
}

void drawLockGlyph(QPainter& p) {
    p.drawRoundedRect(QRectF(4.5, 10.5, 15, 10.5), 2, 2);
    QPainterPath shackle;
    shackle.moveTo(8, 10.5);
    shackle.lineTo(8, 7);
    shackle.arcTo(QRectF(8, 3, 8, 8), 180, -180);
    shackle.lineTo(16, 10.5);
    p.drawPath(shackle);
}

// A register's screen on its stand.
void drawMonitorGlyph(QPainter& p) {
    p.drawRoundedRect(QRectF(3, 4, 18, 12), 2, 2);
    p.drawLine(QPointF(12, 16), QPointF(12, 20));
    p.drawLine(QPointF(8, 20.5), QPointF(16, 20.5));
}

// A fork (three tines) and a knife.
void drawRestaurantGlyph(QPainter& p) {
    p.drawLine(QPointF(6, 3), QPointF(6, 8));
    p.drawLine(QPointF(9, 3), QPointF(9, 8));
    p.drawLine(QPointF(12, 3), QPointF(12, 8));
    p.drawArc(QRectF(6, 4, 6, 8), 180 * 16, 180 * 16);
    p.drawLine(QPointF(9, 12), QPointF(9, 21));
    QPainterPath knife;
    knife.moveTo(17, 21);
    knife.lineTo(17, 3);
    knife.quadTo(20.5, 6, 20, 13);
    knife.lineTo(17, 13);
    p.drawPath(knife);
}

// A shop front: the awning and the door.
void drawStoreGlyph(QPainter& p) {
    QPainterPath awning;
    awning.moveTo(3, 9);
    awning.lineTo(5, 4);
    awning.lineTo(19, 4);
    awning.lineTo(21, 9);
    awning.closeSubpath();
    p.drawPath(awning);
    p.drawLine(QPointF(4.5, 9), QPointF(4.5, 20));
    p.drawLine(QPointF(19.5, 9), QPointF(19.5, 20));
    p.drawLine(QPointF(3, 20), QPointF(21, 20));
    p.drawRect(QRectF(10, 13, 4, 7));
}

void drawStar(QPainter& p, bool filled) {
    QPainterPath star;
    for (int i = 0; i < 10; ++i) {
        const qreal angle = -M_PI / 2 + i * M_PI / 5;
        const qreal radius = i % 2 == 0 ? 9.5 : 4;
        const QPointF point(12 + radius * std::cos(angle), 12.5 + radius * std::sin(angle));
        if (i == 0)
            star.moveTo(point);
        else
            star.lineTo(point);
    }
    star.closeSubpath();
    if (filled) p.setBrush(p.pen().color());
    p.drawPath(star);
}

void drawStarGlyph(QPainter& p) {
    drawStar(p, false);
}

void drawStarFilledGlyph(QPainter& p) {
    drawStar(p, true);
}

// A cooking pot with its lid and steam.
void drawKitchenGlyph(QPainter& p) {
    p.drawRoundedRect(QRectF(4, 11, 16, 9), 2, 2);
    p.drawLine(QPointF(2, 11), QPointF(22, 11));
    p.drawLine(QPointF(9, 3.5), QPointF(9, 7.5));
    p.drawLine(QPointF(12, 3), QPointF(12, 7.5));
    p.drawLine(QPointF(15, 3.5), QPointF(15, 7.5));
}

void drawDotGlyph(QPainter& p) {
    p.setBrush(p.pen().color());
    p.drawEllipse(QPointF(12, 12), 5, 5);
}

// A line that comes down and turns back to the start, as a return key shows.
void drawNewLineGlyph(QPainter& p) {
    QPainterPath path;
    path.moveTo(19, 5);
    path.lineTo(19, 14);
    path.lineTo(5, 14);
    p.drawPath(path);
    QPainterPath head;
    head.moveTo(9, 10);
    head.lineTo(5, 14);
    head.lineTo(9, 18);
    p.drawPath(head);
}

// Three sliders.
void drawTuneGlyph(QPainter& p) {
    for (const qreal y : {6.0, 12.0, 18.0})
        p.drawLine(QPointF(3, y), QPointF(21, y));
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(15, 6), 2.2, 2.2);
    p.drawEllipse(QPointF(8, 12), 2.2, 2.2);
    p.drawEllipse(QPointF(17, 18), 2.2, 2.2);
}

using GlyphDrawing = void (*)(QPainter&);

struct GlyphEntry {
    AppGlyph glyph;
    GlyphDrawing draw;
};

// One drawing per glyph, in the order of AppGlyph, so a glyph's drawing is found by its value.
constexpr GlyphEntry kGlyphDrawings[] = {
    {AppGlyph::menu, drawMenuGlyph},
    {AppGlyph::sidebar, drawSidebarGlyph},
    {AppGlyph::back, drawBackGlyph},
    {AppGlyph::chevronLeft, drawChevronLeftGlyph},
    {AppGlyph::chevronRight, drawChevronRightGlyph},
    {AppGlyph::home, drawHomeGlyph},
    {AppGlyph::cart, drawCartGlyph},
    {AppGlyph::creditCard, drawCreditCardGlyph},
    {AppGlyph::ticket, drawTicketGlyph},
    {AppGlyph::document, drawDocumentGlyph},
    {AppGlyph::people, drawPeopleGlyph},
    {AppGlyph::box, drawBoxGlyph},
    {AppGlyph::group, drawGroupGlyph},
    {AppGlyph::clock, drawClockGlyph},
    {AppGlyph::sync, drawSyncGlyph},
    {AppGlyph::printer, drawPrinterGlyph},
    {AppGlyph::handheld, drawHandheldGlyph},
    {AppGlyph::gear, drawGearGlyph},
    {AppGlyph::signOut, drawSignOutGlyph},
    {AppGlyph::cloudCheck, drawCloudCheckGlyph},
    {AppGlyph::cloudOff, drawCloudOffGlyph},
    {AppGlyph::warning, drawWarningGlyph},
    {AppGlyph::globe, drawGlobeGlyph},
    {AppGlyph::percent, drawPercentGlyph},
    {AppGlyph::payments, drawPaymentsGlyph},
    {AppGlyph::backspace, drawBackspaceGlyph},
    {AppGlyph::shift, drawShiftGlyph},
    {AppGlyph::shiftFilled, drawShiftFilledGlyph},
    {AppGlyph::clearAll, drawClearAllGlyph},
    {AppGlyph::check, drawCheckGlyph},
    {AppGlyph::checkCircle, drawCheckCircleGlyph},
    {AppGlyph::refresh, drawSyncGlyph},
    {AppGlyph::errorOutline, drawErrorOutlineGlyph},
    {AppGlyph::close, drawCloseGlyph},
    {AppGlyph::download, drawDownloadGlyph},
    {AppGlyph::search, drawSearchGlyph},
    {AppGlyph::inbox, drawInboxGlyph},
    {AppGlyph::edit, drawEditGlyph},
    {AppGlyph::location, drawLocationGlyph},
    {AppGlyph::plus, drawPlusGlyph},
    {AppGlyph::minus, drawMinusGlyph},
    {AppGlyph::info, drawInfoGlyph},
    {AppGlyph::lock, drawLockGlyph},
    {AppGlyph::monitor, drawMonitorGlyph},
    {AppGlyph::restaurant, drawRestaurantGlyph},
    {AppGlyph::store, drawStoreGlyph},
    {AppGlyph::star, drawStarGlyph},
    {AppGlyph::starFilled, drawStarFilledGlyph},
    {AppGlyph::kitchen, drawKitchenGlyph},
    {AppGlyph::dot, drawDotGlyph},
    {AppGlyph::tune, drawTuneGlyph},
    {AppGlyph::newLine, drawNewLineGlyph},
};

constexpr bool glyphDrawingsFollowTheEnum() {
    for (std::size_t i = 0; i < std::size(kGlyphDrawings); ++i)
        if (static_cast<std::size_t>(kGlyphDrawings[i].glyph) != i) return false;
    return std::size(kGlyphDrawings) == static_cast<std::size_t>(AppGlyph::newLine) + 1;
}
static_assert(glyphDrawingsFollowTheEnum(), "every glyph has its drawing, in the order of AppGlyph");

void drawGlyph(QPainter& p, AppGlyph glyph) {
    const auto index = static_cast<std::size_t>(glyph);
    if (index < std::size(kGlyphDrawings)) kGlyphDrawings[index].draw(p);
}
} // namespace

QIcon AppIcons::glyph(AppGlyph glyph, QColor color) {
    return make(color, [glyph](QPainter& p) { drawGlyph(p, glyph); });
}

} // namespace tpos
