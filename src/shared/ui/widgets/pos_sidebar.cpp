#include "shared/ui/widgets/pos_sidebar.h"

#include "core/localization/app_localizations.h"
#include "shared/ui/router/router_view.h"
#include "shared/ui/theme/app_colors.h"
#include "shared/ui/theme/app_theme.h"
#include "shared/ui/widgets/app_logo.h"
#include "shared/ui/widgets/overlay_host.h"
#include "shared/ui/widgets/pos_shell.h"
#include "shared/ui/widgets/widget_language.h"

#include <QEasingCurve>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScroller>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace tpos {

namespace {
constexpr QRgb accent = AppColors::primary;
constexpr QRgb activeFill = AppColors::primaryContainer;
constexpr QRgb inactiveText = AppColors::secondaryText;
constexpr int narrowWindow = 760;
constexpr int compactBelow = 180;
constexpr int animationMillis = 220;

QToolButton* iconButton(AppGlyph glyph, const QString& tooltip, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setFixedSize(40, 40);
    button->setIconSize(QSize(22, 22));
    button->setIcon(AppIcons::glyph(glyph, QColor::fromRgba(inactiveText)));
    button->setToolTip(tooltip);
    button->setFocusPolicy(Qt::NoFocus);
    AppTheme::setShape(button, AppTheme::Shape::flatButton);
    return button;
}
} // namespace

SidebarNavButton::SidebarNavButton(AppGlyph icon, const QString& label, const QString& route,
                                   std::function<void()> action, bool prefix, bool compact, QWidget* parent)
    : QAbstractButton(parent), _icon(icon), _route(route), _action(std::move(action)), _prefix(prefix),
      _compact(compact) {
    setObjectName(QStringLiteral("SidebarNavButton"));
    setText(label);
    setToolTip(label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (_action) _action();
    });
}

SidebarNavButton* SidebarNavButton::copyWith(bool compact, QWidget* parent) const {
    auto* copy = new SidebarNavButton(_icon, text(), _route, _action, _prefix, compact, parent);
    copy->setObjectName(objectName());
    return copy;
}

void SidebarNavButton::setCompact(bool compact) {
    if (compact == _compact) return;
    _compact = compact;
    updateGeometry();
    update();
}

bool SidebarNavButton::matches(const QString& route, bool prefix, const QString& path) {
    return prefix ? path.startsWith(route) : path == route;
}

bool SidebarNavButton::isActive() const {
    // The rail tells the path of the page that it serves (in the drawer the entry is not under the
    // router); an entry on its own reads it from its own router.
    QString path = property("tposPath").toString();
    if (path.isEmpty()) path = PosShell::currentPath(this);
    return matches(_route, _prefix, path);
}

QSize SidebarNavButton::sizeHint() const {
    return _compact ? QSize(64, 54) : QSize(220, 46);
}

void SidebarNavButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool active = isActive();
    const QColor color = QColor::fromRgba(active ? accent : inactiveText);
    const QRectF area = QRectF(rect()).adjusted(4.5, 1.5, -4.5, -1.5);
    if (active) {
        QPainterPath shape;
        shape.addRoundedRect(area, 10, 10);
        painter.fillPath(shape, QColor::fromRgba(activeFill));
        QColor outline = color;
        outline.setAlphaF(0.18f);
        painter.setPen(QPen(outline, 1));
        painter.drawPath(shape);
    } else if (isDown() || underMouse()) {
        QPainterPath shape;
        shape.addRoundedRect(area, 10, 10);
        painter.fillPath(shape, QColor(0, 0, 0, 10));
    }
    const QIcon icon = AppIcons::glyph(_icon, color);
    const QFont font =
        AppTheme::font(_compact ? AppTheme::TextRole::railLabel : AppTheme::TextRole::body,
                       active ? AppTheme::Weight::black : AppTheme::Weight::bold, this->font());
    if (_compact) {
        painter.setFont(font);
        const int iconSide = 21;
        icon.paint(&painter, QRect((width() - iconSide) / 2, 8, iconSide, iconSide));
        painter.setPen(color);
        const QRect labelRect(6, 8 + iconSide + 3, width() - 12, 14);
        painter.drawText(labelRect, Qt::AlignCenter | Qt::TextSingleLine,
                         QFontMetrics(font).elidedText(text(), Qt::ElideRight, labelRect.width()));
        return;
    }
    painter.setFont(font);
    const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
    const int tile = 31;
    const int tileX = rightToLeft ? width() - 12 - tile : 12;
    const QRect tileRect(tileX, (height() - tile) / 2, tile, tile);
    QPainterPath tileShape;
    tileShape.addRoundedRect(tileRect, 8, 8);
    painter.fillPath(tileShape, active ? QColor(Qt::white) : QColor::fromRgb(AppColors::background));
    icon.paint(&painter, tileRect.adjusted(6, 6, -6, -6));
    painter.setPen(color);
    const int labelStart = 12 + tile + 10;
    const QRect labelRect = rightToLeft ? QRect(8, 0, width() - labelStart - 8, height())
                                        : QRect(labelStart, 0, width() - labelStart - 8, height());
    painter.drawText(labelRect, Qt::AlignVCenter | Qt::AlignLeading | Qt::TextSingleLine,
                     QFontMetrics(font).elidedText(text(), Qt::ElideRight, labelRect.width()));
}

PosSidebar::PosSidebar(QList<QWidget*> entries, SidebarNavButton* footer, bool inDrawer, QWidget* origin,
                       QWidget* parent)
    : QWidget(parent), _entries(std::move(entries)), _footer(footer), _inDrawer(inDrawer), _origin(origin) {
    setObjectName(QStringLiteral("PosSidebar"));
    setAttribute(Qt::WA_StyledBackground, false);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    _layout = new QVBoxLayout(this);
    _layout->setContentsMargins(0, 8, 1, 8);
    _layout->setSpacing(6);

    const QString path = PosShell::currentPath(this->origin());
    auto remember = [&path](QWidget* entry) {
        if (auto* button = qobject_cast<SidebarNavButton*>(entry)) button->setProperty("tposPath", path);
    };

    buildHeader();
    auto* topLine = new QFrame(this);
    topLine->setFrameShape(QFrame::HLine);
    AppTheme::setSurface(topLine, AppTheme::Surface::hairline);
    _layout->addWidget(topLine);

    auto* list = new QWidget;
    list->setObjectName(QStringLiteral("PosSidebarEntries"));
    auto* listLayout = new QVBoxLayout(list);
    listLayout->setContentsMargins(4, 0, 4, 0);
    listLayout->setSpacing(5);
    for (QWidget* entry : _entries) {
        entry->setParent(list);
        remember(entry);
        listLayout->addWidget(entry);
    }
    listLayout->addStretch(1);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("PosSidebarScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Touch scrolling (below) replaces the bar.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    AppTheme::setSurface(scroll, AppTheme::Surface::transparent);
    scroll->setWidget(list);
    QScroller::grabGesture(scroll->viewport(), QScroller::LeftMouseButtonGesture);
    _layout->addWidget(scroll, 1);

    auto* bottomLine = new QFrame(this);
    bottomLine->setFrameShape(QFrame::HLine);
    AppTheme::setSurface(bottomLine, AppTheme::Surface::hairline);
    _layout->addWidget(bottomLine);
    if (_footer) {
        _footer->setParent(this);
        remember(_footer);
        auto* footerRow = new QHBoxLayout;
        footerRow->setContentsMargins(4, 0, 4, 0);
        footerRow->addWidget(_footer);
        _layout->addLayout(footerRow);
    }

    _animation = new QVariantAnimation(this);
    _animation->setDuration(animationMillis);
    _animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { applyWidth(value.toInt()); });

    SidebarCollapsedNotifier& state = PosShell::of(this->origin())->sidebar();
    connect(&state, &StateNotifierBase::changed, this, [this] { follow(true); });
    if (!_inDrawer) {
        if (QWidget* w = this->origin()->window()) w->installEventFilter(this);
    }
    follow(false);
}

bool PosSidebar::windowIsNarrow() const {
    if (_inDrawer) return false; // the drawer lays the rail out as on a wide screen
    const QWidget* w = origin()->window();
    return w && w->width() < narrowWindow;
}

bool PosSidebar::isCollapsed() const {
    return PosShell::of(origin())->sidebar().collapsed() || windowIsNarrow();
}

void PosSidebar::follow(bool animate) {
    const int target = targetWidth();
    if (!animate || !isVisible()) {
        _animation->stop();
        applyWidth(target);
        return;
    }
    if (_animation->state() == QAbstractAnimation::Running && _animation->endValue().toInt() == target)
        return;
    _animation->stop();
    _animation->setStartValue(width());
    _animation->setEndValue(target);
    _animation->start();
}

void PosSidebar::applyWidth(int width) {
    setFixedWidth(width);
    const bool compact = isCollapsed() || width < compactBelow;
    const bool headerChanged = compact != _compact || !_header;
    _compact = compact;
    for (SidebarNavButton* button : navButtons())
        button->setCompact(compact);
    if (headerChanged) buildHeader();
}

void PosSidebar::buildHeader() {
    if (!_layout) return;
    QWidget* old = _header;
    _header = new QWidget(this);
    _header->setObjectName(QStringLiteral("PosSidebarHeader"));
    const AppLocalizations texts = WidgetLanguage::texts(this);
    SidebarCollapsedNotifier* state = &PosShell::of(origin())->sidebar();
    const auto toggle = [state] { state->toggle(); };
    if (_compact) {
        auto* column = new QVBoxLayout(_header);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(4);
        column->addWidget(new AppLogo(40, 36, _header), 0, Qt::AlignHCenter);
        const bool narrow = windowIsNarrow();
        QToolButton* button =
            iconButton(narrow ? AppGlyph::menu : AppGlyph::sidebar,
                       texts.t(narrow ? QStringLiteral("menu") : QStringLiteral("expandMenu")), _header);
        button->setEnabled(!narrow);
        if (!narrow) connect(button, &QToolButton::clicked, this, toggle);
        column->addWidget(button, 0, Qt::AlignHCenter);
        _headerButton = button;
    } else {
        auto* row = new QHBoxLayout(_header);
        row->setContentsMargins(12, 0, 8, 0);
        row->setSpacing(8);
        row->addWidget(new AppLogo(40, 36, _header));
        auto* titles = new QVBoxLayout;
        titles->setSpacing(0);
        auto* title = new QLabel(texts.appTitle(), _header);
        AppTheme::setTextRole(title, AppTheme::TextRole::bodyLarge, AppTheme::Weight::heavy);
        auto* subtitle = new QLabel(texts.t(QStringLiteral("pointOfSale")), _header);
        AppTheme::setTextRole(subtitle, AppTheme::TextRole::caption);
        AppTheme::setTone(subtitle, AppTheme::Tone::secondary);
        titles->addWidget(title);
        titles->addWidget(subtitle);
        row->addLayout(titles, 1);
        QToolButton* button = iconButton(AppGlyph::sidebar, texts.t(QStringLiteral("collapseMenu")), _header);
        connect(button, &QToolButton::clicked, this, toggle);
        row->addWidget(button);
        _headerButton = button;
    }
    _headerButton->setObjectName(QStringLiteral("PosSidebarToggle"));
    if (old) {
        _layout->replaceWidget(old, _header);
        old->hide();
        old->deleteLater();
    } else {
        _layout->insertWidget(0, _header);
    }
}

QList<SidebarNavButton*> PosSidebar::navButtons() const {
    QList<SidebarNavButton*> buttons;
    for (QWidget* entry : _entries) {
        if (auto* button = qobject_cast<SidebarNavButton*>(entry)) buttons << button;
    }
    if (_footer) buttons << _footer;
    return buttons;
}

bool PosSidebar::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize && watched == origin()->window()) {
        const bool narrowNow = windowIsNarrow();
        if (width() != targetWidth() || (narrowNow != property("tposNarrow").toBool())) {
            setProperty("tposNarrow", narrowNow);
            follow(false);
            buildHeader();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void PosSidebar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    // The divider at the trailing edge.
    const int x = layoutDirection() == Qt::RightToLeft ? 0 : width() - 1;
    painter.fillRect(QRect(x, 0, 1, height()), QColor::fromRgb(AppColors::separator));
}

QList<SidebarEntrySpec> defaultSidebarEntries(const RouteTable& table, const QWidget* context,
                                              const RouteViewer& viewer) {
    QList<SidebarEntrySpec> entries;
    for (const RouteDefinition* route : table.sideEntries(viewer)) {
        const SideNavigationEntry& entry = *route->sideEntry;
        entries << SidebarEntrySpec{entry.icon,
                                    entry.label ? entry.label(context) : QString(),
                                    route->pattern,
                                    entry.underToo,
                                    route->entryLocation(),
                                    entry.footer};
    }
    return entries;
}

namespace {
// `_go`: inside the drawer, close it first; then replace the router's location.
std::function<void()> goTo(QWidget* origin, bool inDrawer, const QString& location) {
    QPointer<QWidget> guard(origin);
    return [guard, inDrawer, location] {
        if (!guard) return;
        if (inDrawer) closeDrawer(guard);
        if (RouterView* router = RouterView::of(guard)) router->go(location);
    };
}
} // namespace

namespace {
// What the rail of `origin` lists: the entries of its router's table offered to the shell's viewer.
QList<SidebarEntrySpec> sidebarEntriesFor(const QWidget* origin) {
    const RouterView* router = RouterView::of(origin);
    if (!router) return {};
    const PosShell* shell = PosShell::of(origin);
    const RouteViewer viewer{shell->activeEmployee(), shell->tracksInventory(), shell->shiftOpen()};
    return defaultSidebarEntries(router->table(), origin, viewer);
}

SidebarNavButton* sidebarButtonFor(const SidebarEntrySpec& spec, QWidget* origin, bool inDrawer) {
    auto* button = new SidebarNavButton(spec.icon, spec.label, spec.route,
                                        goTo(origin, inDrawer, spec.location), spec.prefix);
    button->setProperty("tposTarget", spec.location);
    return button;
}
} // namespace

QList<QWidget*> DefaultPosSidebar::buildEntries(QWidget* origin, bool inDrawer) {
    QList<QWidget*> entries;
    for (const SidebarEntrySpec& spec : sidebarEntriesFor(origin)) {
        if (!spec.footer) entries << sidebarButtonFor(spec, origin, inDrawer);
    }
    return entries;
}

SidebarNavButton* DefaultPosSidebar::buildFooter(QWidget* origin, bool inDrawer) {
    for (const SidebarEntrySpec& spec : sidebarEntriesFor(origin)) {
        if (!spec.footer) continue;
        SidebarNavButton* footer = sidebarButtonFor(spec, origin, inDrawer);
        footer->setObjectName(QStringLiteral("SidebarSignOut"));
        return footer;
    }
    return nullptr;
}

DefaultPosSidebar::DefaultPosSidebar(bool inDrawer, QWidget* origin, QWidget* parent)
    : PosSidebar(buildEntries(origin, inDrawer), buildFooter(origin, inDrawer), inDrawer, origin, parent) {
    setObjectName(QStringLiteral("DefaultPosSidebar"));
}

} // namespace tpos
