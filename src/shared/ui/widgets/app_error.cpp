#include "shared/ui/widgets/app_error.h"

#include "core/localization/app_localizations.h"
#include "shared/ui/theme/app_theme.h"
#include "shared/ui/widgets/app_button.h"
#include "shared/ui/widgets/app_icons.h"
#include "shared/ui/widgets/widget_language.h"

#include <QLabel>
#include <QVBoxLayout>

namespace tpos {

AppError::AppError(const QString& message, std::function<void()> retry, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("AppError"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->addStretch(1);
    auto* icon = new QLabel(this);
    icon->setPixmap(
        AppIcons::glyph(AppGlyph::errorOutline, AppTheme::color(AppTheme::Tone::error)).pixmap(42, 42));
    icon->setAlignment(Qt::AlignCenter);
    layout->addWidget(icon);
    layout->addSpacing(16);
    auto* text = new QLabel(message, this);
    text->setObjectName(QStringLiteral("AppErrorMessage"));
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    AppTheme::setTextRole(text, AppTheme::TextRole::titleSmall, AppTheme::Weight::regular);
    layout->addWidget(text);
    if (retry) {
        layout->addSpacing(16);
        auto* button =
            new AppButton(WidgetLanguage::texts(this).retry(), std::move(retry), AppButtonVariant::outline,
                          AppButtonSize::medium, AppGlyph::refresh, false, this);
        button->setObjectName(QStringLiteral("AppErrorRetry"));
        layout->addWidget(button, 0, Qt::AlignHCenter);
    }
    layout->addStretch(1);
}

} // namespace tpos
