#include "shared/ui/widgets/app_loading.h"

#include "core/localization/app_localizations.h"
#include "shared/ui/widgets/widget_language.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace tpos {

AppLoading::AppLoading(const QString& message, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("AppLoading"));
    auto* layout = new QVBoxLayout(this);
    layout->addStretch(1);
    auto* busy = new QProgressBar(this);
    busy->setRange(0, 0); // indeterminate
    busy->setTextVisible(false);
    busy->setFixedWidth(160);
    layout->addWidget(busy, 0, Qt::AlignHCenter);
    layout->addSpacing(16);
    auto* label = new QLabel(message.isEmpty() ? WidgetLanguage::texts(this).loading() : message, this);
    label->setObjectName(QStringLiteral("AppLoadingMessage"));
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    layout->addStretch(1);
}

} // namespace tpos
