#include "features/dashboard/presentation/pos_dashboard_page.h"

#include "core/localization/app_localizations.h"
#include "core/localization/ui_language.h"
#include "core/money/fils_arithmetic.h"
#include "features/dashboard/presentation/dashboard_texts.h"
#include "features/payments/models/payment_method_codes.h"
#include "features/register/application/pos_bootstrap_controller.h"
#include "features/shift/application/shift_status_controller.h"
#include "features/staff/application/employee_session_controller.h"
#include "shared/ui/router/route_paths.h"
#include "shared/ui/router/router_view.h"
#include "shared/ui/theme/app_theme.h"
#include "shared/ui/widgets/app_error.h"
#include "shared/ui/widgets/app_icons.h"
#include "shared/ui/widgets/app_loading.h"
#include "shared/ui/widgets/bidi_text.h"
#include "shared/ui/widgets/page_parts.h"
#include "shared/ui/widgets/pos_scaffold.h"
#include "shared/ui/widgets/widget_language.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace tpos {

namespace {

constexpr int tileGap = 10;
const QString dash = QStringLiteral("—");

QString firstOf(const std::optional<QString>& name, const std::optional<QString>& code) {
    for (const std::optional<QString>& text : {name, code}) {
        if (text && !text->trimmed().isEmpty()) return text->trimmed();
    }
    return dash;
}

QFrame* section(QWidget* parent, const QString& title = {}) {
    auto* frame = new QFrame(parent);
    frame->setProperty("card", true);
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(18, 16, 18, 16);
    layout->setSpacing(10);
    if (!title.isEmpty()) {
        auto* label = new QLabel(title, frame);
        AppTheme::setTextRole(label, AppTheme::TextRole::titleMedium);
        layout->addWidget(label);
    }
    return frame;
}

QWidget* metricTile(AppGlyph icon, const QString& label, const QString& value, AppTheme::Tone tone,
                    QWidget* parent) {
    const QColor color = AppTheme::color(tone);
    auto* tile = new QFrame(parent);
    tile->setObjectName(QStringLiteral("DashboardMetric"));
    tile->setProperty("card", true);
    tile->setMinimumHeight(104);
    auto* layout = new QVBoxLayout(tile);
    layout->setContentsMargins(16, 14, 16, 14);
    auto* top = new QHBoxLayout;
    auto* mark = new QLabel(tile);
    mark->setPixmap(AppIcons::glyph(icon, color).pixmap(20, 20));
    mark->setFixedSize(36, 36);
    mark->setAlignment(Qt::AlignCenter);
    AppTheme::setSurface(mark, AppTheme::Surface::toneMark);
    AppTheme::setTone(mark, tone);
    top->addWidget(mark);
    auto* name = new QLabel(label, tile);
    name->setProperty("role", "secondary");
    top->addWidget(name, 1);
    layout->addLayout(top);
    auto* text = new QLabel(value, tile);
    text->setObjectName(QStringLiteral("DashboardMetricValue"));
    text->setLayoutDirection(Qt::LeftToRight);
    text->setText(leftToRightIsland(value)); // money reads left to right
    AppTheme::setTextRole(text, AppTheme::TextRole::headlineSmall);
    AppTheme::setTone(text, tone);
    layout->addWidget(text);
    return tile;
}

} // namespace

PosDashboardPage::PosDashboardPage(Services services, QWidget* parent)
    : QWidget(parent), _s(std::move(services)) {
    setObjectName(QStringLiteral("PosDashboardPage"));
    AppTheme::setSurface(this, AppTheme::Surface::page);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    QScrollArea* scroll = PageParts::scrollingColumn(this, &_column, 20, 14);
    // In the page frame with the side navigation, without a top bar; the column fills it.
    layout->addWidget(new PosScaffold(scroll, nullptr, {.fullBleed = true}, this));
    for (StateNotifierBase* source : std::initializer_list<StateNotifierBase*>{
             _s.activeEmployee.get(), _s.context.get(), _s.shift.get(), _s.data.get()})
        connect(source, &StateNotifierBase::changed, this, &PosDashboardPage::rebuild);
    rebuild();
}

int PosDashboardPage::tilesPerRow(int width) {
    if (width >= 900) return 4;
    if (width >= 560) return 2;
    return 1;
}

void PosDashboardPage::rebuild() {
    PageParts::clear(_column);
    _tiles = nullptr;
    _tileWidgets.clear();
    _perRow = 0;
    const std::optional<Employee> employee = _s.activeEmployee->current();
    if (!employee) {
        _column->addWidget(new AppLoading({}, this), 1);
        if (!_s.activeEmployee->state().isLoading() && !_leaving) {
            _leaving = true;
            RouterView::goAfterFrame(this, RoutePaths::employeeSelection);
        }
        return;
    }
    const DashboardDataState& state = _s.data->state();
    if (!state.hasValue()) {
        if (state.hasError()) {
            const std::weak_ptr<DashboardDataController> weak = _s.data;
            _column->addWidget(new AppError(
                                   state.errorMessage(),
                                   [weak] {
                                       if (const std::shared_ptr<DashboardDataController> data = weak.lock())
                                           data->invalidate();
                                   },
                                   this),
                               1);
        } else {
            _column->addWidget(new AppLoading({}, this), 1);
        }
        return;
    }
    const AppLocalizations texts = WidgetLanguage::texts(this);
    const QString& language = texts.languageCode();
    const DashboardFigures figures = DashboardFigures::of(*state.value());
    const ShiftState shift = _s.shift->state();
    const QString employeeName =
        employee->shownName(texts.languageCode() == QLatin1String(UiLanguage::arabic));
    _column->addWidget(buildHeader(employeeName));

    auto* tiles = new QWidget(this);
    _tiles = new QGridLayout(tiles);
    _tiles->setContentsMargins(0, 0, 0, 0);
    _tiles->setSpacing(tileGap);
    _tileWidgets << metricTile(AppGlyph::payments, texts.t(QStringLiteral("shiftSales")),
                               FilsArithmetic::shownKwd(figures.shiftSalesFils, language),
                               AppTheme::Tone::primary, tiles)
                 << metricTile(AppGlyph::document, texts.t(QStringLiteral("invoiceCount")),
                               QString::number(figures.invoiceCount), AppTheme::Tone::secondaryAccent, tiles)
                 << metricTile(AppGlyph::payments, PaymentMethods::nameOf(PaymentMethodCode::cash, language),
                               FilsArithmetic::shownKwd(figures.cashFils, language), AppTheme::Tone::success,
                               tiles)
                 << metricTile(AppGlyph::creditCard,
                               PaymentMethods::nameOf(PaymentMethodCode::knet, language) +
                                   QStringLiteral(" / ") +
                                   PaymentMethods::nameOf(PaymentMethodCode::card, language),
                               FilsArithmetic::shownKwd(figures.knetAndCardFils, language),
                               AppTheme::Tone::tertiaryAccent, tiles);
    _column->addWidget(tiles);
    relayoutTiles();

    _column->addWidget(buildQuickActions(figures.pendingOperations, shift.isOpen(),
                                         _s.context->current().has_value(), employee));
    _column->addWidget(buildInformation(employeeName, figures.pendingOperations));
    _column->addStretch(1);
}

void PosDashboardPage::relayoutTiles() {
    if (!_tiles) return;
    const int perRow =
        tilesPerRow(_tiles->parentWidget()->width() > 0 ? _tiles->parentWidget()->width() : width() - 40);
    if (perRow == _perRow) return;
    _perRow = perRow;
    for (QWidget* tile : _tileWidgets)
        _tiles->removeWidget(tile);
    for (int i = 0; i < _tileWidgets.size(); ++i)
        _tiles->addWidget(_tileWidgets[i], i / perRow, i % perRow);
    for (int c = 0; c < 4; ++c)
        _tiles->setColumnStretch(c, c < perRow ? 1 : 0);
}

void PosDashboardPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    QTimer::singleShot(0, this, &PosDashboardPage::relayoutTiles);
}

QWidget* PosDashboardPage::buildHeader(const QString& name) {
    const AppLocalizations texts = WidgetLanguage::texts(this);
    QFrame* card = section(this);
    card->setObjectName(QStringLiteral("DashboardHeader"));
    auto* row = new QHBoxLayout;
    const QString initial = name.trimmed().isEmpty() ? QStringLiteral("?") : name.trimmed().left(1).toUpper();
    auto* avatar = new QLabel(initial, card);
    avatar->setAlignment(Qt::AlignCenter);
    AppTheme::setSurface(avatar, AppTheme::Surface::avatar);
    AppTheme::setRound(avatar, 52);
    AppTheme::setTextRole(avatar, AppTheme::TextRole::headlineSmall);
    AppTheme::setTone(avatar, AppTheme::Tone::primary);
    row->addWidget(avatar);
    auto* texts2 = new QVBoxLayout;
    auto* welcome = new QLabel(card);
    welcome->setObjectName(QStringLiteral("DashboardWelcome"));
    AppTheme::setTextRole(welcome, AppTheme::TextRole::titleLarge);
    const QString greeting = DashboardTexts(this).welcome(name);
    welcome->setText(welcome->fontMetrics().elidedText(greeting, Qt::ElideRight, 640));
    texts2->addWidget(welcome);
    auto* subtitle = new QLabel(DashboardTexts(this).summary(), card);
    subtitle->setProperty("role", "secondary");
    texts2->addWidget(subtitle);
    row->addLayout(texts2, 1);
    const ShiftState shift = _s.shift->state();
    QString pillText;
    AppTheme::Tone tone;
    if (shift.syncPending) {
        pillText = texts.t(QStringLiteral("pendingSync"));
        tone = AppTheme::Tone::warning;
    } else if (shift.isOpen()) {
        pillText = texts.shiftOpen();
        tone = AppTheme::Tone::success;
    } else {
        pillText = texts.shiftClosed();
        tone = AppTheme::Tone::muted;
    }
    auto* pill = new QLabel(pillText, card);
    pill->setObjectName(QStringLiteral("DashboardShiftPill"));
    AppTheme::setShape(pill, AppTheme::Shape::statePill);
    AppTheme::setWeight(pill, AppTheme::Weight::heavy);
    AppTheme::setTone(pill, tone);
    row->addWidget(pill, 0, Qt::AlignVCenter);
    static_cast<QVBoxLayout*>(card->layout())->addLayout(row);
    return card;
}

QWidget* PosDashboardPage::buildQuickActions(int pending, bool shiftOpen, bool hasContext,
                                             const std::optional<Employee>& employee) {
    const AppLocalizations texts = WidgetLanguage::texts(this);
    QFrame* card = section(this, texts.quickActions());
    card->setObjectName(QStringLiteral("DashboardQuickActions"));
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    // The new sale is the one filled button; the others are outlined.
    enum class Look { filled, outline };
    const auto action = [this, card, row](const QString& name, const QString& label, const QString& location,
                                          Look look, bool enabled = true) {
        auto* button = new QPushButton(label, card);
        button->setObjectName(name);
        button->setMinimumHeight(48);
        button->setMinimumWidth(140);
        if (look == Look::outline) button->setProperty("variant", "outline");
        button->setEnabled(enabled);
        connect(button, &QPushButton::clicked, this, [this, location] {
            if (RouterView* router = RouterView::of(this)) router->go(location);
        });
        row->addWidget(button);
        return button;
    };
    // Only what the employee's gates would open is offered: no button leads to the refusal page.
    const RouterView* router = RouterView::of(this);
    const auto opens = [router, &employee, shiftOpen](const QString& path) {
        return router && router->table().letsIn(path, employee, shiftOpen);
    };
    if (opens(RoutePaths::pos))
        action(QStringLiteral("DashboardNewSale"), texts.t(QStringLiteral("newSale")), RoutePaths::pos,
               Look::filled, hasContext);
    if (opens(RoutePaths::shift))
        action(QStringLiteral("DashboardShift"), shiftOpen ? texts.closeShift() : texts.openShift(),
               RoutePaths::shift, Look::outline);
    if (opens(RoutePaths::invoices))
        action(QStringLiteral("DashboardInvoices"), texts.invoices(), RoutePaths::invoices, Look::outline);
    QPushButton* sync = opens(RoutePaths::sync) ? action(QStringLiteral("DashboardSyncNow"), texts.syncNow(),
                                                         RoutePaths::sync, Look::outline)
                                                : nullptr;
    if (sync && pending >= 1) {
        auto* badge = new QLabel(QString::number(pending), sync);
        badge->setObjectName(QStringLiteral("DashboardSyncBadge"));
        badge->setAlignment(Qt::AlignCenter);
        badge->setMinimumSize(22, 22);
        AppTheme::setShape(badge, AppTheme::Shape::roundCountBadge);
        AppTheme::setTextRole(badge, AppTheme::TextRole::caption, AppTheme::Weight::heavy);
        AppTheme::setTone(badge, AppTheme::Tone::onPrimary);
        badge->adjustSize();
        // At the button's top end corner.
        const bool rtl = isRightToLeft();
        QTimer::singleShot(
            0, badge, [badge, sync, rtl] { badge->move(rtl ? 2 : sync->width() - badge->width() - 2, 2); });
    }
    if (opens(RoutePaths::printers))
        action(QStringLiteral("DashboardPrinters"), texts.t(QStringLiteral("printers")), RoutePaths::printers,
               Look::outline);
    row->addStretch(1);
    static_cast<QVBoxLayout*>(card->layout())->addLayout(row);
    return card;
}

QWidget* PosDashboardPage::buildInformation(const QString& name, int pending) {
    const AppLocalizations texts = WidgetLanguage::texts(this);
    QFrame* card = section(this);
    card->setObjectName(QStringLiteral("DashboardInformation"));
    auto* layout = static_cast<QVBoxLayout*>(card->layout());
    const std::optional<PosBootstrap> context = _s.context->current();
    const QString registerName = context ? context->posRegister.shownName(texts.languageCode()) : dash;
    const QString deviceName = context ? firstOf(context->device.name, context->device.code) : dash;
    struct Row {
        QString key;
        QString label;
        QString value;
        AppTheme::Tone valueTone;
    };
    const AppTheme::Tone plain = AppTheme::Tone::onSurface;
    const Row rows[] = {
        {QStringLiteral("Cashier"), texts.cashier(), name, plain},
        {QStringLiteral("Register"), texts.registerLabel(), registerName, plain},
        {QStringLiteral("Device"), texts.device(), deviceName, plain},
        {QStringLiteral("Pending"), texts.pendingOperations(), QString::number(pending),
         pending > 0 ? AppTheme::Tone::warning : AppTheme::Tone::muted},
    };
    bool first = true;
    for (const Row& row : rows) {
        if (!first) {
            auto* line = new QFrame(card);
            line->setFrameShape(QFrame::HLine);
            AppTheme::setSurface(line, AppTheme::Surface::rule);
            layout->addWidget(line);
        }
        first = false;
        auto* item = new QHBoxLayout;
        auto* label = new QLabel(row.label, card);
        label->setProperty("role", "secondary");
        item->addWidget(label, 1);
        auto* value = new QLabel(row.value, card);
        value->setObjectName(QStringLiteral("DashboardInfo") + row.key);
        AppTheme::setWeight(value, AppTheme::Weight::bold);
        AppTheme::setTone(value, row.valueTone);
        item->addWidget(value);
        layout->addLayout(item);
    }
    return card;
}

} // namespace tpos
