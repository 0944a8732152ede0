#include "shared/ui/widgets/pos_split_layout.h"

#include "core/localization/app_localizations.h"
#include "core/localization/ui_language.h"
#include "core/money/fils_money.h"
#include "core/utils/detached_task.h"
#include "shared/ui/theme/app_colors.h"
#include "shared/ui/theme/app_theme.h"
#include "shared/ui/widgets/app_icons.h"
#include "shared/ui/widgets/bidi_text.h"
#include "shared/ui/widgets/kit_texts.h"
#include "shared/ui/widgets/overlay_host.h"
#include "shared/ui/widgets/widget_language.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStackedLayout>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace tpos {

namespace {

QIcon upArrow(QColor color) {
    QPixmap pixmap(48, 48);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, 4.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawLine(QPointF(24, 38), QPointF(24, 11));
    painter.drawPolyline(QPolygonF({QPointF(12, 22), QPointF(24, 10), QPointF(36, 22)}));
    return QIcon(pixmap);
}

// The cart glyph in a 44 x 44 tinted box; the badge sits on its top end corner.
class CartIconBox : public QWidget {
public:
    explicit CartIconBox(QWidget* parent) : QWidget(parent) { setFixedSize(44, 44); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(AppColors::primaryContainer));
        painter.drawRoundedRect(QRectF(rect()), 12, 12);
        AppIcons::glyph(AppGlyph::cart, QColor::fromRgba(AppColors::primary))
            .paint(&painter, QRect(11, 11, 22, 22));
    }
};

QLabel* cartLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgba(AppColors::secondaryText));
    label->setPalette(palette);
    return label;
}

QLabel* cartTotalLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setFont(AppTheme::font(AppTheme::TextRole::titleLarge, AppTheme::Weight::bold, label->font()));
    label->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    return label;
}

QToolButton* arrowButton(QWidget* parent, const QString& label, bool tonal) {
    auto* button = new QToolButton(parent);
    button->setIcon(upArrow(QColor::fromRgba(AppColors::primary)));
    button->setIconSize(QSize(20, 20));
    button->setMinimumSize(44, 44);
    if (!label.isEmpty()) {
        button->setText(label);
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    }
    AppTheme::setShape(button, tonal ? AppTheme::Shape::tonalButton : AppTheme::Shape::bareRoundButton);
    return button;
}

} // namespace

PosMobileCartBar::PosMobileCartBar(std::int64_t count, QString totalText, std::function<void()> onTap,
                                   QWidget* parent)
    : QWidget(parent), _count(count), _totalText(std::move(totalText)), _onTap(std::move(onTap)) {
    setCursor(Qt::PointingHandCursor);
    _forms = new QStackedLayout(this);

    _narrow = new QWidget(this);
    {
        auto* row = new QHBoxLayout(_narrow);
        row->setContentsMargins(16, 10, 8, 10);
        row->setSpacing(8);
        auto* labels = new QVBoxLayout;
        labels->setSpacing(0);
        _cartLabels << cartLabel(_narrow);
        _totalLabels << cartTotalLabel(_narrow);
        labels->addWidget(_cartLabels.back());
        labels->addWidget(_totalLabels.back());
        row->addLayout(labels, 1);
        QToolButton* arrow = arrowButton(_narrow, {}, false);
        QObject::connect(arrow, &QToolButton::clicked, this, [this] {
            if (_onTap) _onTap();
        });
        row->addWidget(arrow);
        _narrow->setProperty("arrowButton", QVariant::fromValue<QObject*>(arrow));
    }
    _wide = new QWidget(this);
    {
        auto* row = new QHBoxLayout(_wide);
        row->setContentsMargins(16, 12, 12, 10); // room above the icon for its badge
        row->setSpacing(10);
        auto* icon = new CartIconBox(_wide);
        _icon = icon;
        icon->installEventFilter(this); // the badge follows the icon's place
        // A sibling over the icon's corner rather than its child, so the box does not clip it.
        _badge = new QLabel(_wide);
        _badge->setObjectName(QStringLiteral("CartCountBadge"));
        _badge->setAlignment(Qt::AlignCenter);
        _badge->setFont(AppTheme::font(AppTheme::TextRole::tiny, AppTheme::Weight::bold, _badge->font()));
        AppTheme::setShape(_badge, AppTheme::Shape::cartBadge);
        row->addWidget(icon);
        auto* labels = new QVBoxLayout;
        labels->setSpacing(0);
        _cartLabels << cartLabel(_wide);
        _totalLabels << cartTotalLabel(_wide);
        labels->addWidget(_cartLabels.back());
        labels->addWidget(_totalLabels.back());
        row->addLayout(labels, 1);
        QToolButton* view = arrowButton(_wide, QString(), true);
        QObject::connect(view, &QToolButton::clicked, this, [this] {
            if (_onTap) _onTap();
        });
        _viewButton = view;
        row->addWidget(view);
    }
    _forms->addWidget(_narrow);
    _forms->addWidget(_wide);
    setMinimumHeight(68);
    refreshTexts();
}

QString PosMobileCartBar::badgeText(std::int64_t count) {
    if (count <= 0) return {};
    return count >= 100 ? QStringLiteral("99+") : QString::number(count);
}

bool PosMobileCartBar::isWideForm() const {
    return _forms->currentWidget() == _wide;
}

void PosMobileCartBar::setCart(std::int64_t count, const QString& totalText) {
    _count = count;
    _totalText = totalText;
    refreshTexts();
}

void PosMobileCartBar::refreshTexts() {
    const QString cart = WidgetLanguage::texts(this).cart();
    for (QLabel* label : _cartLabels)
        label->setText(cart);
    for (QLabel* label : _totalLabels)
        label->setText(leftToRightIsland(_totalText));
    const QString badge = badgeText(_count);
    _badge->setText(badge);
    _badge->setVisible(!badge.isEmpty());
    placeBadge();
    // The total is a left-to-right island, but it sits on the label column's start side.
    for (QLabel* label : _totalLabels)
        label->setAlignment(Qt::AlignAbsolute | Qt::AlignVCenter |
                            (isRightToLeft() ? Qt::AlignRight : Qt::AlignLeft));
    static_cast<QToolButton*>(_viewButton)->setText(KitTexts(this).viewCart());
    static_cast<QToolButton*>(_viewButton)->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    if (auto* arrow = qobject_cast<QToolButton*>(_narrow->property("arrowButton").value<QObject*>()))
        arrow->setToolTip(cart);
}

void PosMobileCartBar::placeBadge() {
    const int side = _badge->text().size() > 2 ? 28 : 20;
    // The top end corner of the icon box: top right in English, top left in Arabic.
    const QRect icon = _icon->geometry();
    const int x = isRightToLeft() ? icon.left() - 6 : icon.right() + 1 - side + 6;
    _badge->setGeometry(x, icon.top() - 6, side, 20);
    _badge->raise();
}

void PosMobileCartBar::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange || event->type() == QEvent::LanguageChange)
        refreshTexts();
}

void PosMobileCartBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    _forms->setCurrentWidget(width() >= wideFrom ? _wide : _narrow);
}

bool PosMobileCartBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _icon && (event->type() == QEvent::Move || event->type() == QEvent::Resize)) placeBadge();
    return QWidget::eventFilter(watched, event);
}

void PosMobileCartBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = QRectF(rect()).adjusted(0, 3, 0, 0);
    // A soft shadow above, then the white bar with rounded top corners of 22.
    QPainterPath path;
    path.moveTo(area.left(), area.bottom());
    path.lineTo(area.left(), area.top() + 22);
    path.quadTo(area.left(), area.top(), area.left() + 22, area.top());
    path.lineTo(area.right() - 22, area.top());
    path.quadTo(area.right(), area.top(), area.right(), area.top() + 22);
    path.lineTo(area.right(), area.bottom());
    path.closeSubpath();
    for (int i = 3; i >= 1; --i) {
        painter.setPen(QPen(QColor(0, 0, 0, 10 * (4 - i)), i * 2));
        painter.drawPath(path);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawPath(path);
}

void PosMobileCartBar::mousePressEvent(QMouseEvent* event) {
    event->accept(); // the bar as a whole takes the tap
}

void PosMobileCartBar::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && _onTap) _onTap();
}

PosSplitLayout::~PosSplitLayout() {
    if (_sheet) disconnect(_sheet, nullptr, this, nullptr);
}

PosSplitLayout::PosSplitLayout(QWidget* main, QWidget* side, int sideWidth, int maxWidth,
                               const StateNotifier<Cart>* cart, QWidget* parent)
    : QWidget(parent), _main(main), _side(side), _sideWidth(sideWidth), _maxWidth(maxWidth), _cart(cart) {
    if (_main) _main->setParent(this);
    if (_side) _side->setParent(this);
    _bar = new PosMobileCartBar(
        0, FilsMoney::formatKwd(0, WidgetLanguage::of(this)), [this] { showMobileCart(); }, this);
    if (_cart) {
        connect(_cart.data(), &StateNotifierBase::changed, this, [this] {
            if (!isWide()) refreshBar();
        });
    }
    place();
}

void PosSplitLayout::refreshBar() {
    std::int64_t count = 0;
    Fils total = 0;
    if (_cart) {
        for (const CartItem& line : _cart->state().items)
            count += line.quantity;
        total = _cart->state().totalFils();
    }
    _bar->setCart(count, FilsMoney::formatKwd(total, WidgetLanguage::of(this)));
}

void PosSplitLayout::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

void PosSplitLayout::place() {
    const bool sideHere = _side && _side->parentWidget() == this;
    if (isWide()) {
        _bar->hide();
        const int rowWidth = std::min(width(), _maxWidth);
        const QRect row((width() - rowWidth) / 2, 0, rowWidth, height());
        const int mainWidth = std::max(row.width() - 12 - _sideWidth, 0);
        const QRect mainRect(row.left(), 0, mainWidth, height());
        const QRect sideRect(row.left() + mainWidth + 12, 0, _sideWidth, height());
        if (_main) _main->setGeometry(QStyle::visualRect(layoutDirection(), rect(), mainRect));
        if (sideHere) {
            _side->setGeometry(QStyle::visualRect(layoutDirection(), rect(), sideRect));
            _side->show();
        }
        return;
    }
    refreshBar();
    const int barHeight = std::max(_bar->sizeHint().height(), _bar->minimumHeight());
    const int mainHeight = std::max(height() - 8 - barHeight, 0);
    if (_main) _main->setGeometry(0, 0, width(), mainHeight);
    _bar->setGeometry(0, mainHeight + 8, width(), barHeight);
    _bar->show();
    if (sideHere) _side->hide();
}

void PosSplitLayout::showMobileCart() {
    if (_sheet || !_side) return;
    QWidget* surface = OverlayHost::of(this) ? OverlayHost::of(this)->surface() : window();
    auto* sheet = new BottomSheet(this, sheetHeightFactor(surface ? surface->height() : height()));
    sheet->setBarrierColor(QColor(0, 0, 0, 107)); // black at 42 %
    sheet->setPanelColor(Qt::transparent);
    auto* column = new QVBoxLayout(sheet);
    column->setContentsMargins(8, 8, 8, 0);
    column->setSpacing(8);
    auto* handle = new QWidget(sheet);
    handle->setObjectName(QStringLiteral("CartSheetHandle"));
    handle->setFixedSize(42, 4);
    AppTheme::setSurface(handle, AppTheme::Surface::overlayHandle);
    column->addWidget(handle, 0, Qt::AlignHCenter);
    _side->setParent(sheet);
    column->addWidget(_side, 1);
    _side->show();
    _sheet = sheet;
    // The cart panel comes back before the sheet is deleted.
    QPointer<PosSplitLayout> self(this);
    QPointer<QWidget> side(_side);
    connect(sheet, &OverlayPanel::finished, this, [self, side] {
        if (!self || !side) return;
        side->setParent(self);
        self->place();
    });
    runDetached(QStringLiteral("split_layout.cart_sheet"),
                [sheet]() -> QCoro::Task<> { co_await presentOverlay(sheet); });
}

} // namespace tpos
