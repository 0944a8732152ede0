#include "shared/ui/widgets/banner.h"

Banner::Banner(QWidget* parent) : QFrame(parent) {
    setStyleSheet(QStringLiteral("#Banner { background: #FFF4E3; }"));
    AppTheme::setSurface(this, AppTheme::Surface::warningNotice);
}
