#include "shared/ui/widgets/banner.h"

Banner::Banner(QWidget* parent) : QFrame(parent) {
    setStyleSheet(QStringLiteral("#Banner { background: #FFF4E3; }"));
    AppTheme::setSurface(this, AppTheme::Surface::warningNotice);
    // The kit may still name the palette (its own small sheets and marks).
    _edge = QColor::fromRgb(AppColors::warning);
}
