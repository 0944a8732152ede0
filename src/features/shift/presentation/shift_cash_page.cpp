#include "features/shift/presentation/shift_cash_page.h"

#include "core/errors/app_exception.h"
#include "core/money/fils_money.h"
#include "features/payments/models/payment_method_codes.h"
#include "features/shift/application/shift_formats.h"
#include "features/shift/application/shift_records.h"
#include "features/shift/application/shift_status_controller.h"
#include "features/shift/presentation/shift_history_list.h"
#include "features/shift/presentation/shift_page_parts.h"
#include "features/shift/presentation/shift_texts.h"
#include "shared/ui/router/page_guard.h"
#include "shared/ui/router/route_paths.h"
#include "shared/ui/router/router_view.h"
#include "shared/ui/theme/app_theme.h"
#include "shared/ui/widgets/app_button.h"
#include "shared/ui/widgets/app_confirm_dialog.h"
#include "shared/ui/widgets/app_icons.h"
#include "shared/ui/widgets/app_loading.h"
#include "shared/ui/widgets/app_toast.h"
#include "shared/ui/widgets/bidi_text.h"
#include "shared/ui/widgets/numeric_keyboard.h"
#include "shared/ui/widgets/page_parts.h"
#include "shared/ui/widgets/pos_scaffold.h"
#include "shared/ui/widgets/pos_topbar.h"
#include "shared/ui/widgets/responsive_grid.h"
#include "shared/ui/widgets/widget_language.h"

#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace tpos {

namespace {

constexpr int maxNotesLength = 1000;

using shift_page_parts::card;

// Puts `content` in place of what `holder` showed.
void replaceShiftHolderContent(QWidget* holder, QWidget* content) {
    QLayout* layout = holder->layout();
    PageParts::clear(layout);
    layout->addWidget(content);
}

} // namespace

ShiftCashPage::ShiftCashPage(Services services, QString returnTo, QWidget* parent)
    : QWidget(parent), _s(std::move(services)), _returnTo(std::move(returnTo)) {
    setObjectName(QStringLiteral("ShiftCashPage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    QScrollArea* scroll = PageParts::scrollingColumn(this, &_top, 4, 16);
    _history = new ShiftHistoryList(_s.records, _historyRevision, scroll->widget());
    _top->addWidget(_history);
    _top->addStretch(1);

    _topbar = new PosTopbar(QString(), {}, true, {}, this);
    layout->addWidget(new PosScaffold(scroll, _topbar, {}, this));
    connect(_s.shift.get(), &StateNotifierBase::changed, this, &ShiftCashPage::rebuild);
    rebuild();
}

bool ShiftCashPage::closeMode() const {
    const ShiftState& shift = _s.shift->state();
    return shift.shiftId.has_value() && !shift.closedAt.has_value();
}

QString ShiftCashPage::amountText() const {
    return closeMode() ? _closingText : _openingText;
}

void ShiftCashPage::setAmountText(const QString& text) {
    (closeMode() ? _closingText : _openingText) = text;
    if (_amount && _amount->text() != text) _amount->setText(text);
    setAmountError(std::nullopt);
    for (const QPointer<QWidget>& chip : std::as_const(_chips)) {
        if (auto* button = qobject_cast<QPushButton*>(chip.data()))
            button->setChecked(ShiftFormats::amountText(button->property("fils").toLongLong()) == text);
    }
}

void ShiftCashPage::setNotesText(const QString& text) {
    _notes = text.left(maxNotesLength);
    if (_notesEdit && _notesEdit->toPlainText() != _notes) _notesEdit->setPlainText(_notes);
}

void ShiftCashPage::rebuild() {
    const ShiftTexts texts(this);
    const ShiftState shift = _s.shift->state();
    const bool close = closeMode();
    _topbar->titleLabel()->setText(close ? texts.closeTitle() : texts.openTitle());
    if (close) ensureReport(shift);

    // The same mode: only the status panel follows the shift (the pending mark goes once the
    // opening is on the server). The amount editor stays as it is, so what is being typed keeps its
    // field, its focus and its cursor.
    if (_built && _builtClose == close && _heroHolder) {
        replaceShiftHolderContent(_heroHolder, buildHero(texts, shift));
        applyBusy();
        return;
    }

    if (_modeArea) {
        _modeArea->hide();
        _modeArea->deleteLater();
    }
    _chips.clear();
    auto* grid = new ResponsiveGrid([](int width) { return width >= sideBySideFrom ? 2 : 1; }, 16, this);
    grid->setObjectName(QStringLiteral("ShiftCashTop"));
    auto* heroHolder = new QWidget(grid);
    heroHolder->setObjectName(QStringLiteral("ShiftHeroHolder"));
    (new QVBoxLayout(heroHolder))->setContentsMargins(0, 0, 0, 0);
    heroHolder->layout()->addWidget(buildHero(texts, shift));
    _heroHolder = heroHolder;
    grid->addItem(heroHolder, 5);
    grid->addItem(buildEditor(texts, close), 6);
    _top->insertWidget(0, grid);
    _modeArea = grid;
    _built = true;
    _builtClose = close;
    applyBusy();
    setAmountError(_amountError);
}

QWidget* ShiftCashPage::buildHero(const ShiftTexts& texts, const ShiftState& shift) {
    QFrame* hero = PageParts::heroPanel(QStringLiteral("ShiftHeroPanel"), this);
    auto* layout = new QVBoxLayout(hero);
    layout->setContentsMargins(24, 22, 24, 22);
    layout->setSpacing(10);
    const bool open = shift.isOpen();
    auto* statusRow = new QHBoxLayout;
    statusRow->setSpacing(8);
    // A frame, not a label: the hero panel clears its labels' backgrounds.
    auto* dot = new QFrame(hero);
    AppTheme::setSurface(dot, AppTheme::Surface::toneDot);
    AppTheme::setTone(dot, open ? AppTheme::Tone::info : AppTheme::Tone::onPrimary);
    AppTheme::setRound(dot, 12);
    statusRow->addWidget(dot);
    auto* status = new QLabel(open ? texts.heroOpenStatus() : texts.heroClosedStatus(), hero);
    status->setObjectName(QStringLiteral("ShiftHeroStatus"));
    AppTheme::setWeight(status, AppTheme::Weight::bold);
    statusRow->addWidget(status);
    if (shift.syncPending) {
        auto* pending = new QLabel(hero);
        pending->setObjectName(QStringLiteral("ShiftHeroSyncPending"));
        pending->setPixmap(
            AppIcons::glyph(AppGlyph::cloudOff, AppTheme::color(AppTheme::Tone::onPrimaryWarning))
                .pixmap(20, 20));
        statusRow->addWidget(pending);
    }
    statusRow->addStretch(1);
    layout->addLayout(statusRow);
    if (open) {
        auto* since =
            new QLabel(leftToRightIsland(ShiftFormats::dateTime(shift.openedAt) + QStringLiteral("  •  ") +
                                         FilsMoney::formatKwd(shift.openingCashFils, texts.languageCode())),
                       hero);
        since->setObjectName(QStringLiteral("ShiftHeroOpened"));
        since->setAlignment(startEdge(hero->layoutDirection()) | Qt::AlignVCenter);
        AppTheme::setTextRole(since, AppTheme::TextRole::bodySmall);
        layout->addWidget(since);
    }
    // The heading and its text right under the status, never pushed down: beside the taller close
    // form they would otherwise sit below the visible part of the page.
    layout->addSpacing(8);
    auto* heading = new QLabel(open ? texts.heroOpenHeading() : texts.heroClosedHeading(), hero);
    heading->setObjectName(QStringLiteral("ShiftHeroHeading"));
    heading->setWordWrap(true);
    AppTheme::setTextRole(heading, AppTheme::TextRole::headlineLarge);
    layout->addWidget(heading);
    auto* text = new QLabel(open ? texts.heroOpenText() : texts.heroClosedText(), hero);
    text->setWordWrap(true);
    AppTheme::setTextRole(text, AppTheme::TextRole::bodyLarge);
    layout->addWidget(text);
    layout->addStretch(1);
    hero->setMinimumHeight(220);
    return hero;
}

QWidget* ShiftCashPage::buildEditor(const ShiftTexts& texts, bool close) {
    QFrame* editor = card(this, QStringLiteral("ShiftAmountEditor"));
    auto* layout = new QVBoxLayout(editor);
    layout->setContentsMargins(20, 18, 20, 18);
    layout->setSpacing(12);
    auto* header = new QLabel(close ? texts.closingHeader() : texts.openingHeader(), editor);
    header->setObjectName(QStringLiteral("ShiftAmountHeader"));
    AppTheme::setTextRole(header, AppTheme::TextRole::title);
    layout->addWidget(header);
    auto* hint = new QLabel(close ? texts.closingHint() : texts.openingHint(), editor);
    AppTheme::setTone(hint, AppTheme::Tone::secondary);
    layout->addWidget(hint);

    layout->addWidget(buildAmountRow(texts, close, editor));

    auto* error = new QLabel(editor);
    error->setObjectName(QStringLiteral("ShiftAmountError"));
    error->setWordWrap(true);
    AppTheme::setWeight(error, AppTheme::Weight::semibold);
    AppTheme::setTone(error, AppTheme::Tone::error);
    error->hide();
    layout->addWidget(error);
    _error = error;

    layout->addWidget(buildQuickAmounts(texts, close, editor));

    if (close) {
        addClosingParts(texts, editor, layout);
    } else {
        _summaryHolder = nullptr;
        _notesEdit = nullptr;
    }

    auto* submit = new AppButton(
        close ? texts.closeSubmit() : texts.openSubmit(), [this] { this->submit(); },
        close ? AppButtonVariant::danger : AppButtonVariant::primary, AppButtonSize::large,
        close ? AppGlyph::signOut : AppGlyph::check, true, editor);
    submit->setObjectName(QStringLiteral("ShiftSubmit"));
    layout->addWidget(submit);
    _submit = submit;
    layout->addStretch(1);
    return editor;
}

// The amount: always left to right, the currency after the number, and the keypad.
QWidget* ShiftCashPage::buildAmountRow(const ShiftTexts& texts, bool close, QWidget* editor) {
    auto* fieldRow = new QWidget(editor);
    fieldRow->setLayoutDirection(Qt::LeftToRight);
    auto* field = new QHBoxLayout(fieldRow);
    field->setContentsMargins(0, 0, 0, 0);
    field->setSpacing(8);
    auto* amount = new QLineEdit(close ? _closingText : _openingText, fieldRow);
    amount->setObjectName(QStringLiteral("ShiftAmountField"));
    amount->setPlaceholderText(QStringLiteral("0.000"));
    amount->setMaxLength(ShiftFormats::amountMaxLength);
    amount->setValidator(new QRegularExpressionValidator(ShiftFormats::amountCharacters(), amount));
    amount->setAlignment(Qt::AlignCenter);
    amount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    amount->setMinimumHeight(60);
    AppTheme::setTextRole(amount, AppTheme::TextRole::display);
    AppTheme::setShape(amount, AppTheme::Shape::amountField);
    connect(amount, &QLineEdit::textEdited, this, [this](const QString& text) { setAmountText(text); });
    field->addWidget(amount, 1);
    auto* currency = new QLabel(texts.currency(), fieldRow);
    AppTheme::setTextRole(currency, AppTheme::TextRole::title, AppTheme::Weight::bold);
    AppTheme::setTone(currency, AppTheme::Tone::secondary);
    field->addWidget(currency);
    auto* keypad = new QToolButton(fieldRow);
    keypad->setObjectName(QStringLiteral("ShiftAmountKeypad"));
    keypad->setText(QStringLiteral("123"));
    keypad->setToolTip(close ? texts.closingHeader() : texts.openingHeader());
    keypad->setFixedSize(60, 60);
    keypad->setFocusPolicy(Qt::NoFocus);
    AppTheme::setShape(keypad, AppTheme::Shape::softKey);
    AppTheme::setWeight(keypad, AppTheme::Weight::heavy);
    AppTheme::setTone(keypad, AppTheme::Tone::primary);
    connect(keypad, &QToolButton::clicked, this, [this, close] {
        [](ShiftCashPage* self, bool close) -> QCoro::Task<> {
            const PageGuard guard(self);
            const ShiftTexts texts(self);
            auto ask = showNumericFilsKeyboard(self, ShiftFormats::parseNonNegativeFils(self->amountText()),
                                               close ? texts.closingHeader() : texts.openingHeader());
            const std::optional<Fils> fils = co_await std::move(ask);
            if (!guard || !fils || self->_submitting) co_return;
            self->setAmountText(ShiftFormats::amountText(*fils));
        }(this, close);
    });
    field->addWidget(keypad);
    _amount = amount;
    _keypad = keypad;
    return fieldRow;
}

// The quick amounts. The chips wrap onto a second row when the card is too narrow for all five
// ("100.000 KWD" is wider than the Arabic "zero"). Their amounts read as every amount of the
// interface does.
QWidget* ShiftCashPage::buildQuickAmounts(const ShiftTexts& texts, bool close, QWidget* editor) {
    QList<QPushButton*> made;
    for (const Fils fils : ShiftFormats::quickAmounts) {
        const QString label = fils == 0 ? texts.quickZero() : texts.money(fils);
        auto* chip = new QPushButton(label, editor);
        chip->setObjectName(QStringLiteral("ShiftQuickAmount"));
        chip->setProperty("fils", QVariant::fromValue<qlonglong>(fils));
        chip->setCheckable(true);
        chip->setChecked(ShiftFormats::amountText(fils) == (close ? _closingText : _openingText));
        chip->setMinimumHeight(44);
        chip->setFocusPolicy(Qt::NoFocus);
        AppTheme::setShape(chip, AppTheme::Shape::amountChip);
        AppTheme::setTextRole(chip, AppTheme::TextRole::body, AppTheme::Weight::bold);
        connect(chip, &QPushButton::clicked, this,
                [this, fils] { setAmountText(ShiftFormats::amountText(fils)); });
        made << chip;
        _chips << chip;
    }
    int widest = 0;
    for (QPushButton* chip : std::as_const(made)) {
        chip->ensurePolished();
        widest = std::max(widest, chip->sizeHint().width() + 8);
    }
    constexpr int chipGap = 8;
    auto* chips = new ResponsiveGrid(
        [widest, count = int(made.size())](int width) {
            return std::clamp((width + chipGap) / (widest + chipGap), 1, std::max(count, 1));
        },
        chipGap, editor);
    for (QPushButton* chip : std::as_const(made))
        chips->addItem(chip);
    return chips;
}

// Closing: the summary of the shift so far, then the closing notes.
void ShiftCashPage::addClosingParts(const ShiftTexts& texts, QWidget* editor, QVBoxLayout* layout) {
    auto* holder = new QWidget(editor);
    holder->setObjectName(QStringLiteral("ShiftPreCloseSummary"));
    auto* holderLayout = new QVBoxLayout(holder);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    _summaryHolder = holder;
    holderLayout->addWidget(buildSummary(texts));
    layout->addWidget(holder);

    auto* notesLabel = new QLabel(texts.closingNotes(), editor);
    AppTheme::setWeight(notesLabel, AppTheme::Weight::bold);
    layout->addWidget(notesLabel);
    auto* notes = new QPlainTextEdit(_notes, editor);
    notes->setObjectName(QStringLiteral("ShiftClosingNotes"));
    notes->setPlaceholderText(texts.closingNotesHint());
    notes->setFixedHeight(notes->fontMetrics().lineSpacing() * 3 + 18);
    AppTheme::setShape(notes, AppTheme::Shape::notesField);
    connect(notes, &QPlainTextEdit::textChanged, this, [this, notes] {
        const QString text = notes->toPlainText();
        if (text.size() > maxNotesLength) {
            setNotesText(text); // cut to the limit
            return;
        }
        _notes = text;
    });
    layout->addWidget(notes);
    _notesEdit = notes;
}

QWidget* ShiftCashPage::buildSummary(const ShiftTexts& texts) {
    auto* box = new QFrame(this);
    box->setObjectName(QStringLiteral("ShiftSummaryBox"));
    AppTheme::setSurface(box, AppTheme::Surface::summaryPanel);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->setSpacing(8);
    if (_reportState == ReportState::loading || _reportState == ReportState::none) {
        auto* loading = new AppLoading({}, box);
        loading->setObjectName(QStringLiteral("ShiftSummaryLoading"));
        layout->addWidget(loading);
        return box;
    }
    if (_reportState == ReportState::failed || !_report) {
        auto* row = new QHBoxLayout;
        auto* icon = new QLabel(box);
        icon->setPixmap(
            AppIcons::glyph(AppGlyph::warning, AppTheme::color(AppTheme::Tone::warning)).pixmap(20, 20));
        row->addWidget(icon, 0, Qt::AlignTop);
        auto* text = new QLabel(texts.summaryFailed(), box);
        text->setObjectName(QStringLiteral("ShiftSummaryFailed"));
        text->setWordWrap(true);
        row->addWidget(text, 1);
        layout->addLayout(row);
        if (QWidget* notice = buildOpenOrdersNotice(texts, box)) layout->addWidget(notice);
        return box;
    }
    const ShiftCloseReport& report = *_report;
    auto* title = new QLabel(texts.summaryTitle(), box);
    title->setObjectName(QStringLiteral("ShiftSummaryTitle"));
    AppTheme::setWeight(title, AppTheme::Weight::heavy);
    layout->addWidget(title);
    layout->addWidget(buildSummaryTiles(texts, report, box));
    auto* calculation = new QLabel(
        // Each amount is its own island; the sentence around them follows the reading direction.
        ShiftTexts::fill(texts.summaryCalculationTemplate(),
                         {{"gross", texts.money(report.grossTotalFils)},
                          {"discounts", texts.money(report.discountTotalFils)},
                          {"refunds", texts.money(report.refundTotalFils)},
                          {"net", texts.money(report.netSalesTotalFils)}}),
        box);
    calculation->setObjectName(QStringLiteral("ShiftSummaryCalculation"));
    calculation->setWordWrap(true);
    AppTheme::setTextRole(calculation, AppTheme::TextRole::caption);
    AppTheme::setTone(calculation, AppTheme::Tone::secondary);
    layout->addWidget(calculation);
    if (!report.paymentLines.empty()) {
        auto* line = new QFrame(box);
        line->setFixedHeight(1);
        AppTheme::setSurface(line, AppTheme::Surface::divider);
        layout->addWidget(line);
        for (const ShiftPaymentSummary& payment : report.paymentLines)
            layout->addWidget(buildPaymentRow(texts, payment, box));
        if (report.hasSplitSales()) layout->addWidget(shift_page_parts::splitPaymentsNote(texts, box));
    }
    if (QWidget* notice = buildOpenOrdersNotice(texts, box)) layout->addWidget(notice);
    return box;
}

// The six figures of the shift, the net sales highlighted.
QWidget* ShiftCashPage::buildSummaryTiles(const ShiftTexts& texts, const ShiftCloseReport& report,
                                          QWidget* box) {
    auto* tiles = new ResponsiveGrid([](int width) { return width >= 420 ? 3 : 2; }, 8, box);
    tiles->setObjectName(QStringLiteral("ShiftSummaryTiles"));
    struct Metric {
        QString label;
        QString value;
        bool highlighted;
    };
    const Metric metrics[] = {
        {texts.gross(), texts.money(report.grossTotalFils), false},
        {texts.discounts(), texts.money(report.discountTotalFils), false},
        {texts.orders(), QString::number(report.orderCount), false},
        {texts.cashSales(), QString::number(report.cashSaleCount), false},
        {texts.refunds(), texts.money(report.refundTotalFils), false},
        {texts.netSales(), texts.money(report.netSalesTotalFils), true},
    };
    for (const Metric& metric : metrics) {
        auto* tile = new QFrame(tiles);
        tile->setObjectName(QStringLiteral("ShiftSummaryMetric"));
        tile->setProperty("metricLabel", metric.label);
        AppTheme::setSurface(tile, AppTheme::Surface::metricTile);
        AppTheme::setSelected(tile, metric.highlighted);
        auto* tileLayout = new QVBoxLayout(tile);
        tileLayout->setContentsMargins(10, 8, 10, 8);
        tileLayout->setSpacing(2);
        auto* label = new QLabel(metric.label, tile);
        AppTheme::setTextRole(label, AppTheme::TextRole::overline);
        label->setWordWrap(true);
        tileLayout->addWidget(label);
        auto* value = new QLabel(metric.value, tile);
        value->setObjectName(QStringLiteral("ShiftSummaryMetricValue"));
        AppTheme::setTextRole(value, AppTheme::TextRole::bodyLarge, AppTheme::Weight::heavy);
        tileLayout->addWidget(value);
        tiles->addItem(tile);
    }
    return tiles;
}

// A payment method's line: its name, the count of payments taken by it and their total.
QWidget* ShiftCashPage::buildPaymentRow(const ShiftTexts& texts, const ShiftPaymentSummary& payment,
                                        QWidget* box) {
    auto* row = new QWidget(box);
    row->setObjectName(QStringLiteral("ShiftSummaryPaymentRow"));
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    // A standard method by its own name in this language, a store's own by the name it was sold under.
    auto* name =
        new QLabel(payment.label.value_or(PaymentMethods::nameOf(payment.method, texts.languageCode())), row);
    name->setObjectName(QStringLiteral("ShiftSummaryPaymentName"));
    AppTheme::setWeight(name, AppTheme::Weight::bold);
    rowLayout->addWidget(name, 1);
    auto* count = new QLabel(texts.paymentCount(static_cast<int>(payment.invoiceCount)), row);
    count->setObjectName(QStringLiteral("ShiftSummaryPaymentCount"));
    rowLayout->addWidget(count);
    auto* total = new QLabel(texts.money(payment.totalFils), row);
    total->setObjectName(QStringLiteral("ShiftSummaryPaymentTotal"));
    AppTheme::setWeight(total, AppTheme::Weight::heavy);
    rowLayout->addWidget(total);
    return row;
}

QString ShiftCashPage::openOrdersText(const ShiftTexts& texts) const {
    if (!_openOrders || _openOrders->held < 1) return {};
    return ShiftTexts::fill(texts.openOrdersTemplate(_openOrders->withKitchen > 0),
                            {{"held", leftToRightIsland(QString::number(_openOrders->held))},
                             {"kitchen", leftToRightIsland(QString::number(_openOrders->withKitchen))}});
}

QWidget* ShiftCashPage::buildOpenOrdersNotice(const ShiftTexts& texts, QWidget* parent) {
    const QString text = openOrdersText(texts);
    if (text.isEmpty()) return nullptr;
    auto* notice = new QWidget(parent);
    notice->setObjectName(QStringLiteral("ShiftOpenOrders"));
    auto* layout = new QVBoxLayout(notice);
    layout->setContentsMargins(0, 4, 0, 0);
    layout->setSpacing(6);
    auto* line = new QFrame(notice);
    line->setFixedHeight(1);
    AppTheme::setSurface(line, AppTheme::Surface::divider);
    layout->addWidget(line);
    auto* row = new QHBoxLayout;
    auto* icon = new QLabel(notice);
    icon->setPixmap(
        AppIcons::glyph(AppGlyph::warning, AppTheme::color(AppTheme::Tone::warning)).pixmap(20, 20));
    row->addWidget(icon, 0, Qt::AlignTop);
    auto* words = new QVBoxLayout;
    words->setSpacing(2);
    auto* label = new QLabel(text, notice);
    label->setObjectName(QStringLiteral("ShiftOpenOrdersText"));
    label->setWordWrap(true);
    AppTheme::setWeight(label, AppTheme::Weight::bold);
    words->addWidget(label);
    auto* note = new QLabel(texts.openOrdersStayHeld(), notice);
    note->setWordWrap(true);
    AppTheme::setTextRole(note, AppTheme::TextRole::caption);
    AppTheme::setTone(note, AppTheme::Tone::secondary);
    words->addWidget(note);
    row->addLayout(words, 1);
    layout->addLayout(row);
    auto* go = new AppButton(
        texts.openOrdersGo(),
        [this] {
            if (RouterView* router = RouterView::of(this)) router->go(RoutePaths::pos);
        },
        AppButtonVariant::outline, AppButtonSize::small, AppGlyph::cart, false, notice);
    go->setObjectName(QStringLiteral("ShiftOpenOrdersGo"));
    layout->addWidget(go, 0, Qt::AlignLeading);
    return notice;
}

void ShiftCashPage::ensureReport(const ShiftState& shift) {
    const QString shiftId = shift.shiftId.value_or(QString());
    if (_reportShiftId == shiftId && _reportState != ReportState::none) return;
    _reportShiftId = shiftId;
    _reportState = ReportState::loading;
    _report.reset();
    _openOrders.reset();
    [](ShiftCashPage* self, ShiftState shift, QString shiftId) -> QCoro::Task<> {
        const PageGuard guard(self);
        std::shared_ptr<ShiftRecords> records = self->_s.records;
        std::optional<ShiftCloseReport> report;
        try {
            auto load = records->closingReport(std::move(shift));
            report = co_await std::move(load);
        } catch (...) {
            report.reset();
        }
        std::optional<ShiftRecords::OpenOrders> open;
        try {
            auto count = records->openOrders();
            open = co_await std::move(count);
        } catch (...) {
            open.reset(); // unreadable held orders: the summary says nothing of them
        }
        if (!guard || self->_reportShiftId != shiftId) co_return;
        self->_report = report;
        self->_openOrders = open;
        self->_reportState = report ? ReportState::ready : ReportState::failed;
        if (self->_summaryHolder)
            replaceShiftHolderContent(self->_summaryHolder, self->buildSummary(ShiftTexts(self)));
        Q_EMIT self->reportSettled();
    }(this, shift, shiftId);
}

void ShiftCashPage::setAmountError(std::optional<QString> error) {
    _amountError = std::move(error);
    if (!_error) return;
    _error->setText(_amountError.value_or(QString()));
    _error->setVisible(_amountError.has_value());
}

void ShiftCashPage::setSubmitting(bool submitting) {
    _submitting = submitting;
    applyBusy();
}

bool ShiftCashPage::isBusy() const {
    return _submitting || _s.shift->isBusy();
}

void ShiftCashPage::applyBusy() {
    // Also while an open or close started elsewhere (this page before it was left and opened
    // again) still runs: one shift operation at a time.
    const bool busy = isBusy();
    if (_amount) _amount->setEnabled(!busy);
    if (_keypad) _keypad->setEnabled(!busy);
    if (_notesEdit) _notesEdit->setEnabled(!busy);
    for (const QPointer<QWidget>& chip : std::as_const(_chips)) {
        if (chip) chip->setEnabled(!busy);
    }
    if (_submit) _submit->setBusy(busy);
}

QCoro::Task<> ShiftCashPage::submit() {
    if (isBusy()) co_return;
    const PageGuard guard(this);
    const ShiftTexts texts(this);
    const ShiftState shift = _s.shift->state();
    const bool close = closeMode();
    const std::optional<Fils> fils = ShiftFormats::parseNonNegativeFils(close ? _closingText : _openingText);
    if (!fils) {
        setAmountError(texts.invalidAmount());
        co_return;
    }
    const QString shiftId = shift.shiftId.value_or(QString());

    // More than a till holds: asked first, and only an explicit yes goes on with the exact value.
    if (*fils > ShiftFormats::largeTillAmount) {
        ConfirmDialogOptions options;
        options.confirmLabel = texts.largeAmountConfirm();
        const QString message = ShiftTexts::fill(
            texts.largeAmountTemplate(),
            {{"amount", texts.money(*fils)}, {"limit", texts.money(ShiftFormats::largeTillAmount)}});
        auto ask = showAppConfirmDialog(this, message, texts.largeAmountTitle(), options);
        const std::optional<bool> confirmed = co_await std::move(ask);
        if (!guard || confirmed != true || isBusy()) co_return;
    }

    if (close) {
        std::optional<ShiftCloseReport> report;
        ensureReport(shift);
        if (_reportState == ReportState::ready) {
            report = _report;
        } else if (_reportState == ReportState::loading) {
            // Still being read for the summary: read it for the confirmation as well.
            std::shared_ptr<ShiftRecords> records = _s.records;
            try {
                auto load = records->closingReport(shift);
                report = co_await std::move(load);
            } catch (...) {
                report.reset();
            }
            if (!guard) co_return;
        }
        const QString counted = texts.money(*fils);
        QString message =
            report ? ShiftTexts::fill(texts.closeConfirmTemplate(),
                                      {{"counted", counted},
                                       {"net", texts.money(report->netSalesTotalFils)},
                                       {"orders", QString::number(report->orderCount)}})
                   : ShiftTexts::fill(texts.closeConfirmWithoutReportTemplate(), {{"counted", counted}});
        // Orders still held are said first: the close leaves them held, and the cashier may want
        // to settle them before.
        const QString openOrders = openOrdersText(texts);
        if (!openOrders.isEmpty())
            message = openOrders + QLatin1Char('\n') + texts.openOrdersStayHeld() + QStringLiteral("\n\n") +
                      message;
        ConfirmDialogOptions options;
        options.confirmLabel = texts.closeTitle();
        options.destructive = true;
        auto ask = showAppConfirmDialog(this, message, texts.closeTitle(), options);
        const std::optional<bool> confirmed = co_await std::move(ask);
        if (!guard || confirmed != true || isBusy()) co_return;
    }

    setSubmitting(true);
    setAmountError(std::nullopt);
    std::shared_ptr<ShiftStatusController> controller = _s.shift;
    ShiftOperationResult result;
    std::optional<QString> failure;
    try {
        if (close) {
            auto operation = controller->closeShift(*fils, _notes);
            result = co_await std::move(operation);
        } else {
            auto operation = controller->openShift(*fils);
            result = co_await std::move(operation);
        }
    } catch (...) {
        failure = errorDisplayText(std::current_exception(), WidgetLanguage::of(this));
    }
    if (!guard) co_return;
    if (failure) {
        setSubmitting(false);
        setAmountError(failure);
        Q_EMIT submitFinished();
        co_return;
    }
    ++_historyRevision;
    _history->setRevision(_historyRevision);
    AppToast::show(this, result.message, result.offline ? ToastKind::warning : ToastKind::success);
    setSubmitting(false);
    Q_EMIT submitFinished();
    RouterView* router = RouterView::of(this);
    if (!router) co_return;
    if (close && !shiftId.isEmpty()) {
        router->go(ShiftHistoryList::detailsPath(shiftId));
    } else if (!close && !_returnTo.isEmpty()) {
        router->go(_returnTo);
    }
}

} // namespace tpos
