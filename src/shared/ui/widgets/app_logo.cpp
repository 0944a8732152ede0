#include "shared/ui/widgets/app_logo.h"

#include "shared/ui/theme/app_colors.h"
#include "shared/ui/theme/app_theme.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace tpos {

namespace {

// The mark is a rounded tile with a white "T" whose bar ends in a receipt's torn edge; the word
// "Tarvelo" sits under it. Everything scales with the box's height.
void paintLogo(QPainter& painter, const QRectF& box) {
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal tile = box.height() * 0.62;
    const QRectF tileRect(box.center().x() - tile / 2, box.top(), tile, tile);
    QLinearGradient fill(tileRect.topLeft(), tileRect.bottomRight());
    fill.setColorAt(0, QColor::fromRgb(AppColors::primary));
    fill.setColorAt(1, QColor::fromRgb(AppColors::secondary));
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(tileRect, tile * 0.24, tile * 0.24);

    const qreal unit = tile / 10.0;
    QPainterPath letter;
    letter.addRoundedRect(
        QRectF(tileRect.left() + 2.2 * unit, tileRect.top() + 2.4 * unit, 5.6 * unit, 1.5 * unit), 0.5 * unit,
        0.5 * unit);
    letter.addRoundedRect(
        QRectF(tileRect.left() + 4.25 * unit, tileRect.top() + 2.4 * unit, 1.5 * unit, 5.4 * unit),
        0.5 * unit, 0.5 * unit);
    painter.setBrush(QColor::fromRgb(AppColors::onPrimary));
    painter.drawPath(letter.simplified());
    // The receipt's torn edge under the stem.
    QPainterPath edge;
    const qreal y = tileRect.top() + 8.1 * unit;
    edge.moveTo(tileRect.left() + 3.2 * unit, y);
    for (int i = 0; i < 4; ++i) {
        const qreal x = tileRect.left() + (3.2 + i * 0.9) * unit;
        edge.lineTo(x + 0.45 * unit, y + 0.6 * unit);
        edge.lineTo(x + 0.9 * unit, y);
    }
    painter.setPen(
        QPen(QColor::fromRgb(AppColors::onPrimary), 0.35 * unit, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(edge);

    // The word under the mark grows with the mark.
    QFont font = AppTheme::font(AppTheme::TextRole::caption, AppTheme::Weight::heavy, painter.font());
    font.setPixelSize(std::max(8, static_cast<int>(box.height() * 0.24)));
    painter.setFont(font);
    painter.setPen(QColor::fromRgb(AppColors::onSurface));
    const QRectF word(box.left(), tileRect.bottom() + box.height() * 0.04, box.width(),
                      box.bottom() - tileRect.bottom() - box.height() * 0.04);
    painter.drawText(word, Qt::AlignHCenter | Qt::AlignVCenter, QStringLiteral("Tarvelo"));
}

} // namespace

AppLogo::AppLogo(int width, int height, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("AppLogo"));
    setFixedSize(width, height);
    setAccessibleName(QStringLiteral("Tarvelo"));
}

void AppLogo::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(font());
    paintLogo(painter, QRectF(rect()));
}

} // namespace tpos
