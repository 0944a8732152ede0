#include "shared/ui/widgets/app_badge.h"

#include "shared/ui/theme/app_colors.h"
#include "shared/ui/theme/app_theme.h"

#include <QPainter>
#include <QPainterPath>

namespace tpos {

namespace {
constexpr int badgeSideInset = 12;
constexpr int badgeVerticalInset = 4;
constexpr int badgeIconSide = 14;
constexpr int badgeIconGap = 4;
} // namespace

AppBadge::AppBadge(const QString& label, QColor color, std::optional<AppGlyph> icon, QWidget* parent)
    : QWidget(parent), _label(label), _color(color), _icon(icon) {
    setObjectName(QStringLiteral("AppBadge"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QFont AppBadge::labelFont() const {
    return AppTheme::font(AppTheme::TextRole::caption, AppTheme::Weight::heavy, this->font());
}

QSize AppBadge::sizeHint() const {
    const QFontMetrics metrics(labelFont());
    const int iconSpace = _icon ? badgeIconSide + badgeIconGap : 0;
    return {2 * badgeSideInset + iconSpace + metrics.horizontalAdvance(_label) + 1,
            2 * badgeVerticalInset + std::max(metrics.height(), badgeIconSide)};
}

void AppBadge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = _color;
    fill.setAlphaF(0.12f);
    QPainterPath pill;
    const QRectF area = rect();
    pill.addRoundedRect(area, area.height() / 2, area.height() / 2);
    painter.fillPath(pill, fill);
    const QFontMetrics metrics(labelFont());
    const int iconSpace = _icon ? badgeIconSide + badgeIconGap : 0;
    const int content = iconSpace + metrics.horizontalAdvance(_label);
    const int left = (width() - content) / 2;
    const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
    const int iconX = rightToLeft ? left + content - badgeIconSide : left;
    const int textX = rightToLeft ? left : left + iconSpace;
    if (_icon)
        AppIcons::glyph(*_icon, _color)
            .paint(&painter, QRect(iconX, (height() - badgeIconSide) / 2, badgeIconSide, badgeIconSide));
    painter.setFont(labelFont());
    painter.setPen(_color);
    painter.drawText(QRect(textX, 0, content - iconSpace + 1, height()), Qt::AlignCenter | Qt::TextSingleLine,
                     _label);
}

QColor SyncStatusBadge::colorOf(SyncStatusTone tone) {
    switch (tone) {
    case SyncStatusTone::synced: return QColor::fromRgb(AppColors::success);
    case SyncStatusTone::offline: return QColor::fromRgb(AppColors::pendingSync);
    case SyncStatusTone::syncing: return QColor::fromRgb(AppColors::inversePrimary);
    case SyncStatusTone::failed: return QColor::fromRgb(AppColors::error);
    }
    return QColor::fromRgb(AppColors::inversePrimary);
}

AppGlyph SyncStatusBadge::iconOf(SyncStatusTone tone) {
    switch (tone) {
    case SyncStatusTone::synced: return AppGlyph::cloudCheck;
    case SyncStatusTone::offline: return AppGlyph::cloudOff;
    case SyncStatusTone::syncing: return AppGlyph::sync;
    case SyncStatusTone::failed: return AppGlyph::warning;
    }
    return AppGlyph::sync;
}

SyncStatusBadge::SyncStatusBadge(const QString& label, SyncStatusTone tone, QWidget* parent)
    : AppBadge(label, colorOf(tone), iconOf(tone), parent), _tone(tone) {
    setObjectName(QStringLiteral("SyncStatusBadge"));
}

} // namespace tpos
