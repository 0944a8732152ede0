#include "shared/ui/widgets/app_error.h"

#include "core/localization/app_localizations.h"

#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace tpos {

AppError::AppError(const QString& message, std::function<void()> retry, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("AppError"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->addStretch(1);
    auto* icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(42, 42));
    icon->setAlignment(Qt::AlignCenter);
    layout->addWidget(icon);
    layout->addSpacing(16);
    auto* text = new QLabel(message, this);
    text->setObjectName(QStringLiteral("AppErrorMessage"));
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    text->setStyleSheet(QStringLiteral("font-size: 16px;"));
    layout->addWidget(text);
    if (retry) {
        layout->addSpacing(16);
        auto* button = new QPushButton(AppLocalizations::of(this).retry(), this);
        button->setObjectName(QStringLiteral("AppErrorRetry"));
        button->setProperty("variant", "outline");
        button->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
        connect(button, &QPushButton::clicked, this, std::move(retry));
        layout->addWidget(button, 0, Qt::AlignHCenter);
    }
    layout->addStretch(1);
}

} // namespace tpos
