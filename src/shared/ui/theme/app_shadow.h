#pragma once

#include <QColor>
#include <QPointF>

class QWidget;

namespace tpos {

// One soft drop shadow of the theme.
struct AppShadow {
    QColor color;
    QPointF offset;
    qreal blur = 0;

    // Gives `widget` this shadow (replacing any graphics effect it had).
    void applyTo(QWidget* widget) const;
};

} // namespace tpos
