#include "shared/ui/widgets/pos_scaffold.h"

#include "core/localization/app_localizations.h"
#include "shared/ui/router/route_table.h"
#include "shared/ui/theme/app_colors.h"
#include "shared/ui/theme/app_theme.h"
#include "shared/ui/widgets/app_icons.h"
#include "shared/ui/widgets/overlay_host.h"
#include "shared/ui/widgets/pos_shell.h"
#include "shared/ui/widgets/pos_sidebar.h"
#include "shared/ui/widgets/widget_language.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QResizeEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace tpos {

namespace {
constexpr int navigationBarHeight = 54;
constexpr int wideInsetFrom = 700;

// Holds the body: as it is with full bleed, otherwise centred at most 1080 wide with an inset.
class BodyArea final : public QWidget {
public:
    BodyArea(QWidget* body, bool fullBleed, QWidget* parent)
        : QWidget(parent), _body(body), _fullBleed(fullBleed) {
        setObjectName(QStringLiteral("PosScaffoldBody"));
        if (_body) {
            _body->setParent(this);
            _body->show();
        }
    }
    int inset() const {
        if (_fullBleed) return 0;
        return width() >= wideInsetFrom ? 12 : 8;
    }

protected:
    void resizeEvent(QResizeEvent*) override {
        if (!_body) return;
        if (_fullBleed) {
            _body->setGeometry(rect());
            return;
        }
        const int margin = inset();
        const int bodyWidth = std::min(PosScaffold::maxBodyWidth, std::max(0, width() - 2 * margin));
        _body->setGeometry((width() - bodyWidth) / 2, margin, bodyWidth, std::max(0, height() - 2 * margin));
    }

private:
    QPointer<QWidget> _body;
    bool _fullBleed;
};

// The bar shown when a page gives no header: the menu button in drawer mode, then the route's title.
class DefaultNavigationBar final : public QWidget {
public:
    DefaultNavigationBar(const QString& title, QToolButton* menu, QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("DefaultNavigationBar"));
        setFixedHeight(navigationBarHeight);
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(8, 0, 16, 1);
        layout->setSpacing(8);
        if (menu) {
            menu->setParent(this);
            layout->addWidget(menu);
        } else {
            layout->addSpacing(8);
        }
        auto* label = new QLabel(this);
        label->setObjectName(QStringLiteral("DefaultNavigationBarTitle"));
        AppTheme::setTextRole(label, AppTheme::TextRole::titleMedium);
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        label->setProperty("fullText", title);
        label->setText(title);
        layout->addWidget(label, 1);
        _title = label;
        alignTitle();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        painter.fillRect(QRect(0, height() - 1, width(), 1), QColor::fromRgb(AppColors::separator));
    }
    void changeEvent(QEvent* event) override {
        QWidget::changeEvent(event);
        if (event->type() == QEvent::LayoutDirectionChange) alignTitle();
    }

private:
    // The title stands at the leading edge of the layout: a label would otherwise follow its text,
    // and a Latin title ("Tarvelo POS") would sit at the left of an Arabic bar.
    void alignTitle() {
        _title->setAlignment(Qt::AlignAbsolute | Qt::AlignVCenter |
                             (isRightToLeft() ? Qt::AlignRight : Qt::AlignLeft));
    }

    QLabel* _title = nullptr;
};
} // namespace

QString PosScaffold::titleForRoute(const RouteDefinition* route, const QWidget* context) {
    if (route && route->title) return route->title(context);
    return QStringLiteral("Tarvelo POS");
}

PosScaffold::PosScaffold(QWidget* body, QWidget* header, Options options, QWidget* parent)
    : QWidget(parent), _body(body), _header(header), _hideSidebar(options.hideSidebar),
      _fullBleed(options.fullBleed) {
    setObjectName(QStringLiteral("PosScaffold"));
    _path = PosShell::currentPath(this);
    _column = new QVBoxLayout(this);
    _column->setContentsMargins(0, 0, 0, 0);
    _column->setSpacing(0);
    auto* row = new QWidget(this);
    row->setObjectName(QStringLiteral("PosScaffoldRow"));
    _row = new QHBoxLayout(row);
    _row->setContentsMargins(0, 0, 0, 0);
    _row->setSpacing(0);
    _bodyArea = new BodyArea(body, _fullBleed, row);
    _row->addWidget(_bodyArea, 1);
    _column->addWidget(row, 1);
    if (_header) _header->setParent(this);
    connect(PosShell::of(this), &PosShell::changed, this, [this] {
        _built = false;
        rebuild();
    });
    if (parent) resize(parent->size());
    rebuild();
}

bool PosScaffold::sidebarWanted() const {
    if (_hideSidebar || PosShell::onRootRoute(this)) return false;
    const RouteDefinition* route = PosShell::currentRoute(this);
    return PosShell::of(this)->signedIn() && (!route || route->sideNavigation);
}

int PosScaffold::bodyInset() const {
    return static_cast<BodyArea*>(_bodyArea)->inset();
}

QToolButton* PosScaffold::buildMenuButton(QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QStringLiteral("PosScaffoldMenu"));
    button->setAutoRaise(true);
    button->setFixedSize(52, 58);
    button->setIconSize(QSize(24, 24));
    button->setIcon(AppIcons::glyph(AppGlyph::menu, AppTheme::color(AppTheme::Tone::onSurface)));
    button->setToolTip(WidgetLanguage::texts(this).t(QStringLiteral("menu")));
    button->setFocusPolicy(Qt::NoFocus);
    AppTheme::setShape(button, AppTheme::Shape::flatButton);
    connect(button, &QToolButton::clicked, this, &PosScaffold::openDrawer);
    return button;
}

void PosScaffold::rebuild() {
    const bool narrow = width() < narrowBelow;
    const bool wanted = sidebarWanted();
    if (_built && narrow == _builtNarrow && wanted == _builtWanted) return;
    _built = true;
    _builtNarrow = narrow;
    _builtWanted = wanted;
    _drawerMode = wanted && narrow;
    if (!_drawerMode) closeDrawer(this);

    // Take the header out of the old top row before it goes.
    if (_header) _header->setParent(this);
    if (_top) {
        _column->removeWidget(_top);
        _top->hide();
        _top->deleteLater();
    }
    _top = nullptr;
    _navigationBar = nullptr;
    _menuButton = nullptr;
    if (_sidebar) {
        _row->removeWidget(_sidebar);
        _sidebar->hide();
        _sidebar->deleteLater();
        _sidebar = nullptr;
    }

    if (_header) {
        _top = new QWidget(this);
        _top->setObjectName(QStringLiteral("PosScaffoldHeaderRow"));
        auto* headerRow = new QHBoxLayout(_top);
        headerRow->setContentsMargins(0, 0, 0, 0);
        headerRow->setSpacing(0);
        if (_drawerMode) {
            _menuButton = buildMenuButton(_top);
            headerRow->addWidget(_menuButton, 0, Qt::AlignTop);
        }
        _header->setParent(_top);
        headerRow->addWidget(_header, 1);
        _header->show();
    } else if (const RouteDefinition* route = PosShell::currentRoute(this);
               !PosShell::onRootRoute(this) && (!route || route->defaultBar)) {
        QToolButton* menu = _drawerMode ? buildMenuButton(nullptr) : nullptr;
        auto* bar = new DefaultNavigationBar(titleForRoute(route, this), menu, this);
        _menuButton = menu;
        _top = bar;
        _navigationBar = bar;
    }
    if (_top) {
        _column->insertWidget(0, _top);
        _top->show();
    }
    if (wanted && !narrow) {
        _sidebar = new DefaultPosSidebar(false, this, _bodyArea->parentWidget());
        _row->insertWidget(0, _sidebar);
        _sidebar->show();
    }
}

void PosScaffold::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    rebuild();
}

void PosScaffold::openDrawer() {
    if (!_drawerMode) return;
    PosShell::of(this)->sidebar().setCollapsed(false);
    QPointer<PosScaffold> self(this);
    tpos::openDrawer(
        this, [self](QWidget* drawer) -> QWidget* { return new DefaultPosSidebar(true, self, drawer); });
}

} // namespace tpos
