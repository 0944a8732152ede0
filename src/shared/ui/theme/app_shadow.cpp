#include "shared/ui/theme/app_shadow.h"

#include "shared/ui/theme/app_colors.h"

#include <QGraphicsDropShadowEffect>
#include <QWidget>

namespace tpos {

namespace {
QColor withAlpha(QRgb rgb, qreal alpha) {
    QColor color = QColor::fromRgb(rgb);
    color.setAlphaF(static_cast<float>(alpha));
    return color;
}
} // namespace

const AppShadow AppColors::cardShadow{withAlpha(0xFF000000, 0.055), {0, 5}, 16};
const AppShadow AppColors::sidebarShadow{withAlpha(0xFF000000, 0.06), {3, 0}, 18};
const AppShadow AppColors::primaryShadow{withAlpha(AppColors::primary, 0.22), {0, 8}, 20};

void AppShadow::applyTo(QWidget* widget) const {
    auto* effect = new QGraphicsDropShadowEffect(widget);
    effect->setColor(color);
    effect->setOffset(offset);
    effect->setBlurRadius(blur);
    widget->setGraphicsEffect(effect);
}

} // namespace tpos
