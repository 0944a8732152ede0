#include "shared/ui/widgets/app_button.h"

#include "core/localization/app_localizations.h"
#include "shared/ui/theme/app_colors.h"
#include "shared/ui/theme/app_theme.h"
#include "shared/ui/widgets/app_spinner.h"
#include "shared/ui/widgets/app_toast.h"
#include "shared/ui/widgets/widget_language.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QTimer>

namespace tpos {

namespace {
constexpr QRgb disabledLabel = AppColors::faintGlyph;
constexpr int iconSide = 20;
constexpr int iconGap = AppSpacing::iconGap;
constexpr int verticalInset = 8;
constexpr int maxLines = 2;
} // namespace

int AppButton::minimumHeightOf(AppButtonSize size) {
    switch (size) {
    case AppButtonSize::small: return 44;
    case AppButtonSize::medium: return 52;
    case AppButtonSize::large: return 60;
    case AppButtonSize::xl: return 68;
    }
    return 52;
}

int AppButton::sideInsetOf(AppButtonSize size) {
    switch (size) {
    case AppButtonSize::small: return 12;
    case AppButtonSize::medium: return 16;
    case AppButtonSize::large: return 24;
    case AppButtonSize::xl: return 32;
    }
    return 16;
}

QColor AppButton::backgroundOf(AppButtonVariant variant) {
    switch (variant) {
    case AppButtonVariant::primary: return QColor::fromRgb(AppColors::primary);
    case AppButtonVariant::secondary: return QColor::fromRgb(AppColors::inverseSurface);
    case AppButtonVariant::success: return QColor::fromRgb(AppColors::success);
    case AppButtonVariant::danger: return QColor::fromRgb(AppColors::error);
    case AppButtonVariant::warning: return QColor::fromRgb(AppColors::warning);
    case AppButtonVariant::ghost:
    case AppButtonVariant::outline: return Qt::transparent;
    case AppButtonVariant::soft: return QColor::fromRgb(AppColors::primaryContainer);
    }
    return QColor::fromRgb(AppColors::primary);
}

QColor AppButton::foregroundOf(AppButtonVariant variant) {
    switch (variant) {
    case AppButtonVariant::primary:
    case AppButtonVariant::secondary:
    case AppButtonVariant::success:
    case AppButtonVariant::danger: return Qt::white;
    case AppButtonVariant::warning: return QColor::fromRgb(AppColors::onSurface);
    case AppButtonVariant::ghost:
    case AppButtonVariant::outline:
    case AppButtonVariant::soft: return QColor::fromRgb(AppColors::primary);
    }
    return Qt::white;
}

AppButton::AppButton(const QString& label, std::function<void()> action, AppButtonVariant variant,
                     AppButtonSize size, QWidget* parent)
    : QAbstractButton(parent), _variant(variant), _size(size) {
    setObjectName(QStringLiteral("AppButton"));
    setText(label);
    setToolTip({});
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    QSizePolicy policy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    _spin = new QTimer(this);
    _spin->setInterval(80);
    connect(_spin, &QTimer::timeout, this, [this] {
        _angle = (_angle + 30) % 360;
        update();
    });
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (_action && !_busy) _action();
    });
    setAction(std::move(action));
}

AppButton::AppButton(const QString& label, std::function<void()> action, AppButtonVariant variant,
                     AppButtonSize size, AppGlyph glyph, bool expand, QWidget* parent)
    : AppButton(label, std::move(action), variant, size, parent) {
    setGlyph(glyph);
    setExpand(expand);
}

void AppButton::setAction(std::function<void()> action) {
    _action = std::move(action);
    refresh();
}

void AppButton::setDisabledReason(const QString& reason) {
    tpos::setDisabledReason(this, reason);
}

QString AppButton::disabledReason() const {
    return property("disabledReason").toString();
}

void AppButton::setLeadingIcon(const QIcon& icon) {
    _icon = icon;
    _glyph.reset();
    updateGeometry();
    update();
}

void AppButton::setGlyph(AppGlyph glyph) {
    _glyph = glyph;
    _icon = AppIcons::glyph(glyph, foregroundOf(_variant));
    updateGeometry();
    update();
}

void AppButton::setBusy(bool busy) {
    _busy = busy;
    refresh();
}

void AppButton::setExpand(bool expand) {
    _expand = expand;
    QSizePolicy policy(expand ? QSizePolicy::Expanding : QSizePolicy::Maximum, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    updateGeometry();
}

void AppButton::refresh() {
    setEnabled(_action && !_busy);
    if (_busy) {
        if (!_spin->isActive()) _spin->start();
    } else {
        _spin->stop();
    }
    update();
}

QFont AppButton::labelFont() const {
    return AppTheme::font(AppTheme::TextRole::bodyLarge, AppTheme::Weight::heavy, this->font());
}

int AppButton::iconSpace() const {
    return (_icon.isNull() && !_busy) ? 0 : iconSide + iconGap;
}

QStringList AppButton::labelLines(int contentWidth) const {
    const QFontMetrics metrics(labelFont());
    const QString label = text();
    if (label.isEmpty()) return {};
    contentWidth = std::max(contentWidth, metrics.averageCharWidth());
    QTextLayout layout(label, labelFont());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTextDirection(layoutDirection());
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(contentWidth);
        if (lines.size() == maxLines - 1) {
            // The last allowed line takes the rest, cut with an ellipsis.
            lines << metrics.elidedText(label.mid(line.textStart()).simplified(), Qt::ElideRight,
                                        contentWidth);
            break;
        }
        lines << label.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

int AppButton::labelLineCount() const {
    const int content = width() - 2 * sideInsetOf(_size) - iconSpace();
    return std::max<int>(1, labelLines(content).size());
}

QSize AppButton::sizeHint() const {
    const QFontMetrics metrics(labelFont());
    const int textWidth = metrics.horizontalAdvance(text());
    const int width = 2 * sideInsetOf(_size) + iconSpace() + textWidth + 2;
    return {width, std::max(minimumHeightOf(_size), 2 * verticalInset + metrics.height())};
}

QSize AppButton::minimumSizeHint() const {
    const QFontMetrics metrics(labelFont());
    return {2 * sideInsetOf(_size) + iconSpace() + metrics.horizontalAdvance(QStringLiteral("…")) + 4,
            minimumHeightOf(_size)};
}

int AppButton::heightForWidth(int width) const {
    const QFontMetrics metrics(labelFont());
    const int lines = std::max<int>(1, labelLines(width - 2 * sideInsetOf(_size) - iconSpace()).size());
    return std::max(minimumHeightOf(_size), 2 * verticalInset + lines * metrics.height());
}

void AppButton::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange || event->type() == QEvent::LayoutDirectionChange)
        updateGeometry();
    QAbstractButton::changeEvent(event);
}

void AppButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor background = backgroundOf(_variant);
    QColor foreground = foregroundOf(_variant);
    QColor border = foreground;
    // Disabled looks disabled: a filled variant at 45 %; a light one (soft, ghost, outline), whose
    // faint fill alone would hardly change, turns grey, so it never passes for a live button.
    const bool disabled = !isEnabled() && !_busy;
    const bool light = _variant == AppButtonVariant::soft || _variant == AppButtonVariant::ghost ||
                       _variant == AppButtonVariant::outline;
    if (disabled && light) {
        if (_variant == AppButtonVariant::soft) background = QColor::fromRgba(AppColors::background);
        foreground = QColor::fromRgba(disabledLabel);
        border = QColor::fromRgba(AppColors::outline);
    } else if (!isEnabled() && background.alpha() > 0) {
        background.setAlphaF(background.alphaF() * 0.45f);
    }
    if (isDown() && isEnabled()) {
        background = background.alpha() > 0 ? background.darker(112) : QColor(0, 122, 255, 24);
    }
    QPainterPath shape;
    shape.addRoundedRect(area, AppRadius::control, AppRadius::control);
    if (background.alpha() > 0) painter.fillPath(shape, background);
    if (_variant == AppButtonVariant::outline) {
        painter.setPen(QPen(border, 1));
        painter.drawPath(shape);
    }
    if (hasFocus() && isEnabled()) {
        QColor ring = QColor::fromRgb(AppColors::primary);
        ring.setAlphaF(0.35f);
        painter.setPen(QPen(ring, 2));
        painter.drawRoundedRect(area.adjusted(1, 1, -1, -1), AppRadius::control, AppRadius::control);
    }

    const QFont font = labelFont();
    const QFontMetrics metrics(font);
    const int inset = sideInsetOf(_size);
    const int available = width() - 2 * inset - iconSpace();
    const QStringList lines = labelLines(available);
    int textWidth = 0;
    for (const QString& line : lines)
        textWidth = std::max(textWidth, metrics.horizontalAdvance(line));
    textWidth = std::min(textWidth, std::max(0, available));
    const int contentWidth = iconSpace() + textWidth;
    const int left = (width() - contentWidth) / 2;
    const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
    // The icon leads: left of the label in English, right of it in Arabic.
    const int iconX = rightToLeft ? left + contentWidth - iconSide : left;
    const int textX = rightToLeft ? left : left + iconSpace();
    if (iconSpace() > 0) {
        const QRect iconRect(iconX, (height() - iconSide) / 2, iconSide, iconSide);
        if (_busy) {
            painter.drawPixmap(iconRect,
                               AppSpinner::frame(iconSide, foreground, _angle, devicePixelRatioF()));
        } else if (disabled && light && _glyph) {
            AppIcons::glyph(*_glyph, foreground).paint(&painter, iconRect, Qt::AlignCenter, QIcon::Normal);
        } else {
            _icon.paint(&painter, iconRect, Qt::AlignCenter,
                        disabled && light ? QIcon::Disabled : QIcon::Normal);
        }
    }
    painter.setFont(font);
    painter.setPen(foreground);
    const int lineHeight = metrics.height();
    int y = (height() - lineHeight * static_cast<int>(lines.size())) / 2;
    for (const QString& line : lines) {
        painter.drawText(QRect(textX, y, textWidth, lineHeight), Qt::AlignCenter | Qt::TextSingleLine, line);
        y += lineHeight;
    }
}

namespace {

// Answers a press on a disabled control with its reason. A disabled widget takes no clicks, but its
// event filters still see them.
class DisabledReasonFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* control = qobject_cast<QWidget*>(watched);
        if (!control || control->isEnabled() || event->type() != QEvent::MouseButtonPress) return false;
        if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) return false;
        if (const auto* button = qobject_cast<AppButton*>(control); button && button->isBusy()) return false;
        const QString reason = control->property("disabledReason").toString();
        if (reason.isEmpty()) return false;
        AppToast::show(control, reason, ToastKind::failure);
        return true;
    }
};

} // namespace

void setDisabledReason(QWidget* control, const QString& reason) {
    control->setProperty("disabledReason", reason);
    const QString name = QStringLiteral("DisabledReasonFilter");
    if (!control->findChild<QObject*>(name, Qt::FindDirectChildrenOnly)) {
        auto* filter = new DisabledReasonFilter(control);
        filter->setObjectName(name);
        control->installEventFilter(filter);
    }
}

PayButton::PayButton(std::function<void()> action, QWidget* parent)
    : AppButton(WidgetLanguage::texts(parent).pay(), std::move(action), AppButtonVariant::success,
                AppButtonSize::large, AppGlyph::payments, true, parent) {
    setObjectName(QStringLiteral("PayButton"));
}

DiscountButton::DiscountButton(std::function<void()> action, QWidget* parent)
    : AppButton(WidgetLanguage::texts(parent).discount(), std::move(action), AppButtonVariant::soft,
                AppButtonSize::medium, AppGlyph::percent, false, parent) {
    setObjectName(QStringLiteral("DiscountButton"));
}

} // namespace tpos
