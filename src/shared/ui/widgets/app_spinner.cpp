#include "shared/ui/widgets/app_spinner.h"

#include "shared/ui/theme/app_colors.h"

#include <QPainter>
#include <QTimer>

namespace tpos {

namespace {
constexpr int stepDegrees = 30;
constexpr int stepMillis = 80;

void drawArc(QPainter& painter, const QRectF& box, QColor color, int angle) {
    const qreal width = std::max<qreal>(1.5, box.width() / 8.0);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, width, Qt::SolidLine, Qt::RoundCap));
    const QRectF arc = box.adjusted(width / 2, width / 2, -width / 2, -width / 2);
    painter.drawArc(arc, -angle * 16, 270 * 16);
}
} // namespace

AppSpinner::AppSpinner(int diameter, QColor color, QWidget* parent)
    : QWidget(parent), _color(color.isValid() ? color : QColor::fromRgb(AppColors::primary)) {
    setObjectName(QStringLiteral("AppSpinner"));
    setFixedSize(diameter, diameter);
    _timer = new QTimer(this);
    _timer->setInterval(stepMillis);
    connect(_timer, &QTimer::timeout, this, [this] {
        _angle = (_angle + stepDegrees) % 360;
        update();
    });
}

QPixmap AppSpinner::frame(int diameter, QColor color, int angle, qreal devicePixelRatio) {
    QPixmap pixmap(QSize(diameter, diameter) * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    drawArc(painter, QRectF(0, 0, diameter, diameter), color, angle);
    return pixmap;
}

void AppSpinner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    drawArc(painter, QRectF(rect()), _color, _angle);
}

void AppSpinner::showEvent(QShowEvent* event) {
    _timer->start();
    QWidget::showEvent(event);
}

void AppSpinner::hideEvent(QHideEvent* event) {
    _timer->stop();
    QWidget::hideEvent(event);
}

} // namespace tpos
