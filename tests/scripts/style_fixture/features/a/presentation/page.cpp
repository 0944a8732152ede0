#include "features/a/presentation/page.h"

void buildPage(QLabel* title, QLabel* hint, QFrame* card, QFont font) {
    title->setStyleSheet(QStringLiteral("font-size: 18px; color: #3A3A3C;"));
    hint->setStyleSheet(QStringLiteral("color: %1;").arg(hex(AppColors::secondaryText)));
    AppTheme::setTextRole(hint, AppTheme::TextRole::caption);
    card->setStyleSheet(
        AppTheme::sheet(QStringLiteral("background: $surface; border: 1px solid $separator;")));
    const QColor accent = QColor::fromRgba(0xFF007AFF);
    const QColor grey = QColor(0x8E, 0x8E, 0x93);
    const QColor shadow = QColor(0, 0, 0, 28);
    font.setPixelSize(13);
    font.setPixelSize(AppTheme::pixelSize(AppTheme::TextRole::body));
    font.setPointSizeF(9.5);
    font.setBold(true);
    font.setWeight(QFont::DemiBold);
    AppTheme::setWeight(hint, AppTheme::Weight::bold);
    font = AppTheme::font(AppTheme::TextRole::body, AppTheme::Weight::bold, font);
}

void paintRow(QPainter* painter, const QRect& row) {
    painter->fillRect(row, AppTheme::color(AppTheme::Paint::subtleSurface));
    painter->setPen(QColor::fromRgb(AppColors::outline));
    painter->drawLine(row.bottomLeft(), row.bottomRight());
    painter->setPen(AppTheme::color(AppTheme::Tone::secondary));
}
