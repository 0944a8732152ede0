#include "shared/ui/widgets/pos_topbar.h"

#include "core/localization/app_localizations.h"
#include "shared/ui/router/route_paths.h"
#include "shared/ui/router/router_view.h"
#include "shared/ui/theme/app_colors.h"
#include "shared/ui/theme/app_theme.h"
#include "shared/ui/widgets/app_icons.h"
#include "shared/ui/widgets/kit_texts.h"
#include "shared/ui/widgets/pos_shell.h"
#include "shared/ui/widgets/widget_language.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QRadialGradient>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

namespace tpos {

namespace {
constexpr int barHeight = 58;
constexpr QRgb onlineColor = AppColors::success;
constexpr QRgb offlineColor = AppColors::warning;
} // namespace

ConnectivityDot::ConnectivityDot(bool online, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ConnectivityDot"));
    setFixedSize(20, 20);
    setOnline(online);
}

void ConnectivityDot::setOnline(bool online) {
    _online = online;
    const AppLocalizations texts = WidgetLanguage::texts(this);
    setToolTip(online ? texts.online() : texts.offline());
    update();
}

QColor ConnectivityDot::color() const {
    return QColor::fromRgba(_online ? onlineColor : offlineColor);
}

void ConnectivityDot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = QRectF(rect()).center();
    QColor glow = color();
    glow.setAlphaF(0.35f);
    QRadialGradient halo(centre, 9);
    halo.setColorAt(0.4, glow);
    halo.setColorAt(1.0, Qt::transparent);
    painter.setPen(Qt::NoPen);
    painter.setBrush(halo);
    painter.drawEllipse(centre, 9, 9);
    painter.setBrush(color());
    painter.drawEllipse(centre, 4, 4);
}

PosTopbar::PosTopbar(const QString& title, QList<QWidget*> actions, bool showBack,
                     std::function<void()> onBack, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("PosTopbar"));
    setFixedHeight(barHeight);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 0, 12, 1);
    layout->setSpacing(6);

    auto* back = new QToolButton(this);
    back->setObjectName(QStringLiteral("PosTopbarBack"));
    back->setAutoRaise(true);
    back->setFixedSize(44, 44);
    back->setIconSize(QSize(22, 22));
    // Back points to where reading came from: left in English, right in Arabic.
    back->setIcon(
        AppIcons::glyph(layoutDirection() == Qt::RightToLeft ? AppGlyph::chevronRight : AppGlyph::chevronLeft,
                        AppTheme::color(AppTheme::Tone::onSurface)));
    back->setToolTip(KitTexts(this).back());
    back->setFocusPolicy(Qt::NoFocus);
    AppTheme::setShape(back, AppTheme::Shape::flatButton);
    connect(back, &QToolButton::clicked, this, [this, onBack] {
        if (onBack) {
            onBack();
        } else {
            goBack(this);
        }
    });
    layout->addWidget(back);
    _back = back;
    _showBack = showBack;
    refreshBack();

    _title = new QLabel(title, this);
    _title->setObjectName(QStringLiteral("PosTopbarTitle"));
    AppTheme::setTextRole(_title, AppTheme::TextRole::title);
    _title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    _title->setTextFormat(Qt::PlainText);
    layout->addWidget(_title, 1);

    // Built under the bar so that the dot speaks the bar's language.
    auto* strip = new QWidget(this);
    strip->setObjectName(QStringLiteral("PosTopbarActions"));
    auto* stripLayout = new QHBoxLayout(strip);
    stripLayout->setContentsMargins(0, 0, 0, 0);
    stripLayout->setSpacing(2);
    PosShell* shell = PosShell::of(this);
    _dot = new ConnectivityDot(shell->online(), strip);
    connect(shell, &PosShell::onlineChanged, _dot, &ConnectivityDot::setOnline);
    stripLayout->addWidget(_dot);
    stripLayout->addSpacing(6);
    for (QWidget* action : actions) {
        action->setParent(strip);
        stripLayout->addWidget(action);
        stripLayout->addSpacing(2);
    }
    auto* scroller = new QScrollArea(this);
    scroller->setObjectName(QStringLiteral("PosTopbarActionScroller"));
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->setWidgetResizable(true);
    AppTheme::setSurface(scroller, AppTheme::Surface::transparent);
    scroller->setWidget(strip);
    const int stripWidth = strip->sizeHint().width();
    scroller->setMaximumWidth(stripWidth + 2);
    scroller->setMinimumWidth(std::min(stripWidth, 120));
    scroller->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    scroller->setFixedHeight(barHeight - 6);
    // Anchored at its trailing end: the last actions stay in view when the strip overflows.
    QScrollBar* bar = scroller->horizontalScrollBar();
    connect(bar, &QScrollBar::rangeChanged, scroller,
            [bar, this](int, int max) { bar->setValue(layoutDirection() == Qt::RightToLeft ? 0 : max); });
    layout->addWidget(scroller);
}

void PosTopbar::goBack(QWidget* from) {
    RouterView* router = RouterView::of(from);
    if (!router) return;
    if (router->canPop()) {
        router->pop();
        return;
    }
    // A path of no route (only in a test's own table) leads to the dashboard too.
    const RouteDefinition* route = PosShell::currentRoute(from);
    router->go(route ? route->backTo : RoutePaths::dashboard);
}

bool PosTopbar::offersBack() const {
    return !_back->isHidden();
}

void PosTopbar::refreshBack() {
    // The path is known once the bar sits under the router; a root route never offers back.
    _back->setVisible(_showBack && !PosShell::onRootRoute(this));
}

void PosTopbar::showEvent(QShowEvent* event) {
    refreshBack();
    QWidget::showEvent(event);
}

void PosTopbar::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LayoutDirectionChange && _back) {
        _back->setIcon(AppIcons::glyph(layoutDirection() == Qt::RightToLeft ? AppGlyph::chevronRight
                                                                            : AppGlyph::chevronLeft,
                                       AppTheme::color(AppTheme::Tone::onSurface)));
    }
    QWidget::changeEvent(event);
}

void PosTopbar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.fillRect(QRect(0, height() - 1, width(), 1), QColor::fromRgb(AppColors::separator));
}

} // namespace tpos
