#include "shared/ui/widgets/offline_banner.h"

#include "shared/ui/theme/app_colors.h"
#include "shared/ui/theme/app_theme.h"
#include "shared/ui/widgets/app_icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace tpos {

OfflineBanner::OfflineBanner(const QString& message, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("OfflineBanner"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(12);
    auto* icon = new QLabel(this);
    icon->setPixmap(
        AppIcons::glyph(AppGlyph::cloudOff, AppTheme::color(AppTheme::Tone::warning)).pixmap(22, 22));
    row->addWidget(icon);
    _text = new QLabel(message, this);
    _text->setObjectName(QStringLiteral("OfflineBannerText"));
    _text->setWordWrap(true);
    AppTheme::setTextRole(_text, AppTheme::TextRole::body, AppTheme::Weight::bold);
    AppTheme::setTone(_text, AppTheme::Tone::onSurface);
    row->addWidget(_text, 1);
}

QString OfflineBanner::message() const {
    return _text->text();
}

void OfflineBanner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgb(AppColors::offlineBanner));
}

AppEmptyState::AppEmptyState(const QString& title, const QString& message, QWidget* parent)
    : AppEmptyState(title, message, AppIcons::glyph(AppGlyph::inbox, AppTheme::color(AppTheme::Tone::muted)),
                    parent) {}

AppEmptyState::AppEmptyState(const QString& title, const QString& message, const QIcon& icon, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("AppEmptyState"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(0);
    layout->addStretch(1);
    auto* picture = new QLabel(this);
    picture->setPixmap(icon.pixmap(48, 48));
    picture->setAlignment(Qt::AlignCenter);
    layout->addWidget(picture);
    layout->addSpacing(16);
    auto* heading = new QLabel(title, this);
    heading->setObjectName(QStringLiteral("AppEmptyStateTitle"));
    heading->setAlignment(Qt::AlignCenter);
    heading->setWordWrap(true);
    AppTheme::setTextRole(heading, AppTheme::TextRole::titleLarge);
    layout->addWidget(heading);
    if (!message.isEmpty()) {
        layout->addSpacing(8);
        auto* text = new QLabel(message, this);
        text->setObjectName(QStringLiteral("AppEmptyStateMessage"));
        text->setAlignment(Qt::AlignCenter);
        text->setWordWrap(true);
        AppTheme::setTone(text, AppTheme::Tone::secondary);
        layout->addWidget(text);
    }
    layout->addStretch(1);
}

} // namespace tpos
