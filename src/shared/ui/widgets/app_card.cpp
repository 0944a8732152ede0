#include "shared/ui/widgets/app_card.h"

#include "shared/ui/theme/app_colors.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace tpos {

AppCard::AppCard(QWidget* child, int inset, std::function<void()> onTap, std::optional<QColor> borderColor,
                 QWidget* parent)
    : QFrame(parent), _child(child), _onTap(std::move(onTap)), _border(borderColor) {
    setObjectName(QStringLiteral("AppCard"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(inset, inset, inset, inset);
    if (_child) {
        _child->setParent(this);
        layout->addWidget(_child);
    }
    if (_onTap) setCursor(Qt::PointingHandCursor);
}

void AppCard::setBorderColor(std::optional<QColor> color) {
    _border = color;
    update();
}

QColor AppCard::borderColor() const {
    return _border.value_or(QColor::fromRgb(AppColors::outline));
}

void AppCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), AppRadius::card, AppRadius::card);
    painter.fillPath(shape, _pressed ? QColor::fromRgb(AppColors::background) : QColor(Qt::white));
    painter.setPen(QPen(borderColor(), 1));
    painter.drawPath(shape);
}

void AppCard::mousePressEvent(QMouseEvent* event) {
    if (!_onTap) {
        QFrame::mousePressEvent(event);
        return;
    }
    _pressed = true;
    update();
    event->accept();
}

void AppCard::mouseReleaseEvent(QMouseEvent* event) {
    if (!_onTap) {
        QFrame::mouseReleaseEvent(event);
        return;
    }
    const bool wasPressed = _pressed;
    _pressed = false;
    update();
    event->accept();
    if (wasPressed && rect().contains(event->position().toPoint())) _onTap();
}

} // namespace tpos
