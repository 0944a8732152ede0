#include "shared/ui/widgets/app_button.h"

#include "shared/ui/theme/app_colors.h"
#include "shared/ui/widgets/app_spinner.h"

#include <QTimer>

namespace tpos {

namespace {
const char* variantName(AppButtonVariant variant) {
    switch (variant) {
    case AppButtonVariant::primary: return "primary";
    case AppButtonVariant::secondary: return "secondary";
    case AppButtonVariant::outline: return "outline";
    case AppButtonVariant::text: return "text";
    case AppButtonVariant::destructive: return "destructive";
    }
    return "primary";
}

struct SizeRule {
    int minHeight;
    int sidePadding;
};

SizeRule sizeRule(AppButtonSize size) {
    switch (size) {
    case AppButtonSize::small: return {36, 14};
    case AppButtonSize::medium: return {48, 20};
    case AppButtonSize::large: return {56, 28};
    }
    return {48, 20};
}

constexpr int iconSide = 18;
} // namespace

AppButton::AppButton(const QString& label, std::function<void()> action, AppButtonVariant variant,
                     AppButtonSize size, QWidget* parent)
    : QPushButton(label, parent) {
    setObjectName(QStringLiteral("AppButton"));
    setProperty("variant", variantName(variant));
    const SizeRule rule = sizeRule(size);
    setMinimumHeight(rule.minHeight);
    // The theme pads buttons vertically; the size picks the sides.
    setStyleSheet(QStringLiteral("padding-left: %1px; padding-right: %1px;").arg(rule.sidePadding));
    setIconSize(QSize(iconSide, iconSide));
    setCursor(Qt::PointingHandCursor);
    _spin = new QTimer(this);
    _spin->setInterval(80);
    connect(_spin, &QTimer::timeout, this, [this] {
        _angle = (_angle + 30) % 360;
        refresh();
    });
    connect(this, &QPushButton::clicked, this, [this] {
        if (_action && !_busy) _action();
    });
    setAction(std::move(action));
}

void AppButton::setAction(std::function<void()> action) {
    _action = std::move(action);
    refresh();
}

void AppButton::setLeadingIcon(const QIcon& icon) {
    _icon = icon;
    refresh();
}

void AppButton::setBusy(bool busy) {
    _busy = busy;
    refresh();
}

void AppButton::refresh() {
    setEnabled(_action && !_busy);
    if (_busy) {
        if (!_spin->isActive()) _spin->start();
        setIcon(AppSpinner::frame(iconSide, QColor::fromRgb(AppColors::disabledText), _angle,
                                  devicePixelRatioF()));
    } else {
        _spin->stop();
        setIcon(_icon);
    }
}

} // namespace tpos
