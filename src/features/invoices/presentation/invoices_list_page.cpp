#include "features/invoices/presentation/invoices_list_page.h"

#include "core/errors/app_exception.h"
#include "core/localization/app_localizations.h"
#include "core/localization/ui_language.h"
#include "core/money/fils_arithmetic.h"
#include "core/utils/detached_task.h"
#include "features/invoices/application/pos_invoice_controller.h"
#include "features/invoices/presentation/invoice_pdf.h"
#include "features/invoices/presentation/invoice_texts.h"
#include "features/register/application/pos_bootstrap_controller.h"
#include "features/register/models/pos_mode.h"
#include "shared/services/printing/documents/printable_invoice.h"
#include "shared/services/printing/printers/printer_service.h"
#include "shared/services/printing/runs/print_run.h"
#include "shared/ui/router/page_guard.h"
#include "shared/ui/router/route_paths.h"
#include "shared/ui/theme/app_theme.h"
#include "shared/ui/widgets/app_button.h"
#include "shared/ui/widgets/app_confirm_dialog.h"
#include "shared/ui/widgets/app_dialog.h"
#include "shared/ui/widgets/app_error.h"
#include "shared/ui/widgets/app_icons.h"
#include "shared/ui/widgets/app_loading.h"
#include "shared/ui/widgets/app_text_field.h"
#include "shared/ui/widgets/app_toast.h"
#include "shared/ui/widgets/bidi_text.h"
#include "shared/ui/widgets/offline_banner.h"
#include "shared/ui/widgets/pdf_preview_dialog.h"
#include "shared/ui/widgets/pos_scaffold.h"
#include "shared/ui/widgets/pos_topbar.h"
#include "shared/ui/widgets/print_job_texts.h"
#include "shared/ui/widgets/widget_language.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScroller>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace tpos {

namespace {

// The column titles of the table, drawn over the same columns as the rows.
class InvoiceTableHeader : public QWidget {
public:
    explicit InvoiceTableHeader(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("InvoiceTableHeader"));
        setFixedHeight(40);
    }
    QStringList titles() const {
        const InvoiceTexts texts = InvoiceTexts(this);
        return {texts.invoicesColumnNumber(),  texts.invoicesColumnDate(),   texts.invoicesColumnCashier(),
                texts.invoicesColumnPayment(), texts.invoicesColumnStatus(), texts.invoicesColumnNet(),
                texts.invoicesColumnActions()};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), AppTheme::color(AppTheme::Paint::subtleSurface));
        painter.setPen(AppTheme::color(AppTheme::Paint::outline));
        painter.drawLine(rect().bottomLeft(), rect().bottomRight());
        painter.setFont(AppTheme::font(AppTheme::TextRole::bodySmall, AppTheme::Weight::bold, this->font()));
        painter.setPen(AppTheme::color(AppTheme::Tone::secondary));
        const QList<QRect> columns = InvoiceRowDelegate::tableColumns(rect(), layoutDirection());
        const QStringList names = titles();
        for (int i = 0; i < columns.size(); ++i) {
            const QRect area = columns[i].adjusted(4, 0, -8, 0);
            painter.drawText(area, Qt::AlignVCenter | Qt::AlignLeading,
                             painter.fontMetrics().elidedText(names[i], Qt::ElideRight, area.width()));
        }
    }
};

QWidget* statisticTile(const QString& label, AppTheme::Tone tone, QLabel** value, QWidget* parent) {
    auto* tile = new QFrame(parent);
    tile->setObjectName(QStringLiteral("InvoiceStatTile"));
    AppTheme::setSurface(tile, AppTheme::Surface::card);
    auto* column = new QVBoxLayout(tile);
    column->setContentsMargins(14, 10, 14, 10);
    column->setSpacing(2);
    auto* name = new QLabel(label, tile);
    AppTheme::setTextRole(name, AppTheme::TextRole::bodySmall, AppTheme::Weight::semibold);
    AppTheme::setTone(name, AppTheme::Tone::secondary);
    *value = new QLabel(tile);
    (*value)->setObjectName(QStringLiteral("InvoiceStatValue"));
    AppTheme::setTone(*value, tone);
    AppTheme::setTextRole(*value, AppTheme::TextRole::titleLarge);
    column->addWidget(name);
    column->addWidget(*value);
    return tile;
}

// The line that heads a dialog changing an invoice: its number as the list shows it and what the
// sale took, so a tap on the wrong row shows before anything changes. It reads from the start edge
// of the dialog's language, the number first, though neither part holds a letter of that language.
QLabel* addChangedInvoiceLine(AppDialog* dialog, const PosInvoice& invoice, const QString& name) {
    const bool rightToLeft = dialog->layoutDirection() == Qt::RightToLeft;
    QLabel* which = dialog->addText((rightToLeft ? QString(QChar(0x200F)) : QString()) +
                                    leftToRightIsland(invoice.shortNumber()) + QStringLiteral("  •  ") +
                                    InvoiceTexts(dialog).money(invoice.totalFils));
    which->setObjectName(name);
    which->setAlignment(startEdge(dialog->layoutDirection()) | Qt::AlignTop);
    AppTheme::setTextRole(which, AppTheme::TextRole::titleSmall);
    dialog->contentLayout()->addSpacing(8);
    return which;
}

} // namespace

// The search field, the four status chips and "Print stuck": one row from 760 wide, else the
// field, a row of chips that scrolls sideways and the button at the end of a third row.
class InvoiceFilterBar : public QWidget {
public:
    InvoiceFilterBar(std::function<void(InvoiceStatusFilter)> onChip, std::function<void()> onPrintStuck,
                     QWidget* parent)
        : QWidget(parent) {
        setObjectName(QStringLiteral("InvoiceFilterBar"));
        const InvoiceTexts texts = InvoiceTexts(parent);
        search = new QLineEdit(this);
        search->setObjectName(QStringLiteral("InvoiceSearch"));
        search->setPlaceholderText(texts.invoicesSearchHint());
        search->setMinimumHeight(44);
        search->addAction(AppIcons::glyph(AppGlyph::search, AppTheme::color(AppTheme::Tone::secondary)),
                          QLineEdit::LeadingPosition);
        clear =
            search->addAction(AppIcons::glyph(AppGlyph::close, AppTheme::color(AppTheme::Tone::secondary)),
                              QLineEdit::TrailingPosition);
        clear->setToolTip(texts.invoicesClearSearch());
        clear->setObjectName(QStringLiteral("InvoiceClearSearch"));
        clear->setVisible(false);
        chipRow = new QWidget(this);
        auto* chips = new QHBoxLayout(chipRow);
        chips->setContentsMargins(0, 0, 0, 0);
        chips->setSpacing(8);
        const struct {
            InvoiceStatusFilter filter;
            QString label;
            AppTheme::Tone tone;
        } kinds[] = {{InvoiceStatusFilter::all, texts.invoicesAll(), AppTheme::Tone::primary},
                     {InvoiceStatusFilter::paid, texts.invoicesPaid(), AppTheme::Tone::success},
                     {InvoiceStatusFilter::refunded, texts.invoicesRefunded(), AppTheme::Tone::error},
                     {InvoiceStatusFilter::voided, texts.invoicesVoided(), AppTheme::Tone::muted}};
        for (const auto& kind : kinds) {
            auto* chip = new QPushButton(kind.label, chipRow);
            chip->setObjectName(QStringLiteral("InvoiceChip_") + invoiceStatusFilterKey(kind.filter));
            chip->setCheckable(true);
            chip->setMinimumHeight(44);
            chip->setCursor(Qt::PointingHandCursor);
            AppTheme::setShape(chip, AppTheme::Shape::filterChip);
            AppTheme::setTone(chip, kind.tone);
            AppTheme::setWeight(chip, AppTheme::Weight::bold);
            const InvoiceStatusFilter filter = kind.filter;
            QObject::connect(chip, &QPushButton::clicked, this, [onChip, filter] { onChip(filter); });
            chips->addWidget(chip);
            chipButtons.append(chip);
        }
        chips->addStretch(1);
        // The chips are swiped sideways, at a fixed height: not a scrolling column.
        chipScroll = new QScrollArea(this);
        chipScroll->setFrameShape(QFrame::NoFrame);
        chipScroll->setWidgetResizable(true);
        chipScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        chipScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        chipScroll->setFixedHeight(48);
        AppTheme::setSurface(chipScroll, AppTheme::Surface::transparent);
        chipScroll->setWidget(chipRow);
        QScroller::grabGesture(chipScroll->viewport(), QScroller::LeftMouseButtonGesture);
        printStuck =
            new AppButton(texts.invoicesPrintStuck(), std::move(onPrintStuck), AppButtonVariant::outline,
                          AppButtonSize::small, AppGlyph::printer, false, this);
        printStuck->setObjectName(QStringLiteral("InvoicePrintStuck"));
        grid = new QGridLayout(this);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setHorizontalSpacing(10);
        grid->setVerticalSpacing(8);
        arrange(true);
    }

    void setSelected(InvoiceStatusFilter filter) {
        for (QPushButton* chip : chipButtons)
            chip->setChecked(chip->objectName() ==
                             QStringLiteral("InvoiceChip_") + invoiceStatusFilterKey(filter));
    }
    bool isOneRow() const { return _oneRow; }

    QLineEdit* search = nullptr;
    QAction* clear = nullptr;
    QWidget* chipRow = nullptr;
    QScrollArea* chipScroll = nullptr;
    QList<QPushButton*> chipButtons;
    AppButton* printStuck = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        const bool oneRow = event->size().width() >= InvoiceRowDelegate::breakpoint;
        if (oneRow != _oneRow) QTimer::singleShot(0, this, [this, oneRow] { arrange(oneRow); });
    }

private:
    void arrange(bool oneRow) {
        _oneRow = oneRow;
        for (QWidget* part : {static_cast<QWidget*>(search), static_cast<QWidget*>(chipScroll),
                              static_cast<QWidget*>(printStuck)})
            grid->removeWidget(part);
        for (int i = 0; i < 3; ++i) {
            grid->setColumnStretch(i, 0);
            grid->setRowStretch(i, 0);
        }
        if (oneRow) {
            chipScroll->setMinimumWidth(chipRow->sizeHint().width());
            grid->addWidget(search, 0, 0);
            grid->addWidget(chipScroll, 0, 1);
            grid->addWidget(printStuck, 0, 2);
            grid->setColumnStretch(0, 1);
        } else {
            chipScroll->setMinimumWidth(0);
            grid->addWidget(search, 0, 0, 1, 2);
            grid->addWidget(chipScroll, 1, 0, 1, 2);
            grid->addWidget(printStuck, 2, 1, Qt::AlignTrailing);
            grid->setColumnStretch(0, 1);
        }
    }

    QGridLayout* grid = nullptr;
    bool _oneRow = true;
};

InvoicesListPage::InvoicesListPage(Services services, QString source, QString search, QWidget* parent)
    : QWidget(parent), _s(std::move(services)), _source(std::move(source)),
      _searchParameter(std::move(search)) {
    setObjectName(QStringLiteral("InvoicesListPage"));
    const AppLocalizations shared(WidgetLanguage::of(parent));
    const InvoiceTexts texts = InvoiceTexts(parent);
    const bool fromSidebar = _source == RoutePaths::fromSidebar;

    auto* refresh = new QToolButton(this);
    refresh->setObjectName(QStringLiteral("InvoicesRefresh"));
    refresh->setIcon(AppIcons::glyph(AppGlyph::refresh, AppTheme::color(AppTheme::Tone::primary)));
    refresh->setIconSize(QSize(22, 22));
    refresh->setMinimumSize(44, 44);
    refresh->setToolTip(texts.invoicesRefresh());
    AppTheme::setShape(refresh, AppTheme::Shape::flatButton);
    connect(refresh, &QToolButton::clicked, this,
            [this] { runDetached(QStringLiteral("invoices.load"), [this] { return loadInvoices(); }); });
    _refresh = refresh;

    _states = new QStackedWidget(this);
    _states->setObjectName(QStringLiteral("InvoicesStates"));
    _content = buildContent();
    _states->addWidget(_content);

    auto* topbar = new PosTopbar(shared.manageInvoices(), {refresh}, !fromSidebar, {}, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new PosScaffold(_states, topbar, {.hideSidebar = !fromSidebar}, this));
    runDetached(QStringLiteral("invoices.load"), [this] { return loadInvoices(); });
}

InvoicesListPage::~InvoicesListPage() = default;

QWidget* InvoicesListPage::buildStatistics() {
    const InvoiceTexts texts = InvoiceTexts(this);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("InvoiceStatistics"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The tiles share the width, each no narrower than its own label and figure; swiped sideways only
    // when even so they do not fit.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFixedHeight(84);
    AppTheme::setSurface(scroll, AppTheme::Surface::transparent);
    QScroller::grabGesture(scroll->viewport(), QScroller::LeftMouseButtonGesture);
    auto* strip = new QWidget(scroll);
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    const struct {
        QString label;
        AppTheme::Tone tone;
    } tiles[] = {{texts.invoicesTotalSales(), AppTheme::Tone::primary},
                 {texts.invoicesPaid(), AppTheme::Tone::success},
                 {texts.invoicesRefunded(), AppTheme::Tone::error},
                 {texts.invoicesVoided(), AppTheme::Tone::muted},
                 {texts.invoicesAll(), AppTheme::Tone::primaryDeep}};
    _statValues.clear();
    for (const auto& tile : tiles) {
        QLabel* value = nullptr;
        row->addWidget(statisticTile(tile.label, tile.tone, &value, strip), 1);
        _statValues.append(value);
    }
    scroll->setWidget(strip);
    return scroll;
}

QWidget* InvoicesListPage::buildContent() {
    const InvoiceTexts texts = InvoiceTexts(this);
    auto* content = new QWidget(this);
    content->setObjectName(QStringLiteral("InvoicesContent"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 4, 0, 0);
    column->setSpacing(10);
    column->addWidget(buildStatistics());

    buildFilterBar(content);
    column->addWidget(_filterBar);

    auto* countRow = new QHBoxLayout;
    _countBadge = new QLabel(content);
    _countBadge->setObjectName(QStringLiteral("InvoiceCount"));
    AppTheme::setSurface(_countBadge, AppTheme::Surface::primaryChip);
    AppTheme::setWeight(_countBadge, AppTheme::Weight::bold);
    countRow->addWidget(_countBadge);
    auto* hint = new QLabel(texts.invoicesOpenHint(), content);
    AppTheme::setTextRole(hint, AppTheme::TextRole::bodySmall);
    AppTheme::setTone(hint, AppTheme::Tone::muted);
    countRow->addWidget(hint, 1);
    column->addLayout(countRow);

    _listArea = new QStackedWidget(content);
    auto* listPane = new QWidget(_listArea);
    auto* listColumn = new QVBoxLayout(listPane);
    listColumn->setContentsMargins(0, 0, 0, 0);
    listColumn->setSpacing(0);
    _tableHeader = new InvoiceTableHeader(listPane);
    listColumn->addWidget(_tableHeader);
    buildList(listPane);
    listColumn->addWidget(_list, 1);

    buildPagination(texts, listPane);
    listColumn->addWidget(_pagination);
    _listArea->addWidget(listPane);

    auto* empty = new AppEmptyState(texts.invoicesEmptyTitle(), texts.invoicesEmptyText(),
                                    AppIcons::glyph(AppGlyph::inbox, AppTheme::color(AppTheme::Tone::muted)),
                                    _listArea);
    empty->setObjectName(QStringLiteral("InvoicesEmpty"));
    _listArea->addWidget(empty);
    column->addWidget(_listArea, 1);
    return content;
}

// The status filters, the search and the stuck invoices' print; each change filters the list again.
void InvoicesListPage::buildFilterBar(QWidget* content) {
    _filterBar = new InvoiceFilterBar([this](InvoiceStatusFilter filter) { setFilter(filter); },
                                      [this] {
                                          runDetached(QStringLiteral("invoices.print_stuck"),
                                                      [this] { return printStuckInvoices(); });
                                      },
                                      content);
    connect(_filterBar->search, &QLineEdit::textChanged, this, [this](const QString& text) {
        _filterBar->clear->setVisible(!text.isEmpty());
        applyFilters();
    });
    connect(_filterBar->clear, &QAction::triggered, this, [this] { _filterBar->search->clear(); });
    _filterBar->setSelected(_filter);
}

// The invoices, painted by their delegate, with the actions of a row.
void InvoicesListPage::buildList(QWidget* listPane) {
    _list = new QListView(listPane);
    _list->setObjectName(QStringLiteral("InvoiceList"));
    _list->setFrameShape(QFrame::NoFrame);
    _list->setMouseTracking(true);
    _list->setUniformItemSizes(true);
    _list->setSelectionMode(QAbstractItemView::NoSelection);
    _list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    _list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    AppTheme::setSurface(_list, AppTheme::Surface::transparent);
    QScroller::grabGesture(_list->viewport(), QScroller::LeftMouseButtonGesture);
    _model = new InvoiceRowsModel(_list);
    _delegate = new InvoiceRowDelegate(_list);
    _list->setModel(_model);
    _list->viewport()->installEventFilter(this);
    _list->setItemDelegate(_delegate);
    connect(_delegate, &InvoiceRowDelegate::actionTriggered, this,
            [this](int row, InvoiceAction action) { runAction(row, action); });
}

// Previous, the page shown and next.
void InvoicesListPage::buildPagination(const InvoiceTexts& texts, QWidget* listPane) {
    _pagination = new QWidget(listPane);
    _pagination->setObjectName(QStringLiteral("InvoicePagination"));
    auto* pages = new QHBoxLayout(_pagination);
    pages->setContentsMargins(0, 8, 0, 0);
    const bool rtl = texts.isArabic();
    auto* previous = new AppButton(
        texts.invoicesPrevious(), [this] { goToPage(currentPage().current - 1); }, AppButtonVariant::soft,
        AppButtonSize::small, rtl ? AppGlyph::chevronRight : AppGlyph::chevronLeft, false, _pagination);
    previous->setObjectName(QStringLiteral("InvoicePrevious"));
    auto* next = new AppButton(
        texts.invoicesNext(), [this] { goToPage(currentPage().current + 1); }, AppButtonVariant::soft,
        AppButtonSize::small, rtl ? AppGlyph::chevronLeft : AppGlyph::chevronRight, false, _pagination);
    next->setObjectName(QStringLiteral("InvoiceNext"));
    _pageLabel = new QLabel(_pagination);
    _pageLabel->setObjectName(QStringLiteral("InvoicePageLabel"));
    _pageLabel->setAlignment(Qt::AlignCenter);
    AppTheme::setWeight(_pageLabel, AppTheme::Weight::bold);
    pages->addWidget(previous);
    pages->addWidget(_pageLabel, 1);
    pages->addWidget(next);
    _previous = previous;
    _next = next;
}

InvoicePage InvoicesListPage::currentPage() const {
    return InvoiceListQuery::page(_requestedPage, static_cast<int>(_shown.size()));
}

QLineEdit* InvoicesListPage::searchField() const {
    return _filterBar ? _filterBar->search : nullptr;
}

QRect InvoicesListPage::actionRect(int row, InvoiceAction action) const {
    return _delegate->actionRect(_list->visualRect(_model->index(row)), action, _list->layoutDirection());
}

void InvoicesListPage::showState() {
    _refresh->setEnabled(!_loading);
    if (_statusView) {
        _states->removeWidget(_statusView);
        _statusView->deleteLater();
        _statusView = nullptr;
    }
    if (_loading || _error) {
        if (_loading) {
            _statusView = new AppLoading({}, _states);
        } else {
            _statusView = new AppError(
                *_error,
                [this] { runDetached(QStringLiteral("invoices.load"), [this] { return loadInvoices(); }); },
                _states);
        }
        _states->addWidget(_statusView);
        _states->setCurrentWidget(_statusView);
        return;
    }
    _states->setCurrentWidget(_content);
}

void InvoicesListPage::updateStatistics() {
    const InvoiceListStatistics figures = InvoiceListStatistics::of(_all);
    const QString values[] = {leftToRightIsland(FilsArithmetic::shownKwd(figures.totalSalesFils,
                                                                         InvoiceTexts(this).languageCode())),
                              QString::number(figures.paid), QString::number(figures.refunded),
                              QString::number(figures.voided), QString::number(figures.all)};
    for (int i = 0; i < _statValues.size(); ++i)
        _statValues[i]->setText(values[i]);
}

void InvoicesListPage::showRows() {
    const InvoiceTexts texts = InvoiceTexts(this);
    const InvoicePage page = currentPage();
    _countBadge->setText(texts.invoicesCount(static_cast<int>(_shown.size())));
    if (_shown.empty()) {
        _listArea->setCurrentIndex(1);
        _model->setRows({});
    } else {
        _listArea->setCurrentIndex(0);
        _model->setNames(shownNames(), texts.isArabic());
        _model->setRows(std::vector<PosInvoice>(_shown.begin() + page.first, _shown.begin() + page.end));
        _list->scrollToTop();
    }
    _pagination->setVisible(page.showsBar());
    _previous->setEnabled(page.hasPrevious());
    _next->setEnabled(page.hasNext());
    _pageLabel->setText(texts.invoicesPage(QString::number(page.current), QString::number(page.count)));
    refreshBusyMarks();
}

void InvoicesListPage::refreshBusyMarks() {
    _model->setBusy(_changingPayment, _reprinting, _generatingPdf);
    if (_filterBar) _filterBar->printStuck->setBusy(_printStuckRunning);
}

bool InvoicesListPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _list->viewport() && event->type() == QEvent::Resize) fitRowsToWidth();
    return QWidget::eventFilter(watched, event);
}

void InvoicesListPage::fitRowsToWidth() {
    const bool wide = _list->width() >= InvoiceRowDelegate::breakpoint;
    _delegate->setWide(wide);
    _delegate->setRowWidth(_list->viewport()->width());
    _tableHeader->setVisible(wide);
    _list->doItemsLayout();
    _list->viewport()->update();
}

QCoro::Task<> InvoicesListPage::loadInvoices() {
    const PageGuard guard(this);
    _loading = true;
    _error.reset();
    showState();
    try {
        auto load = _s.loadInvoices();
        std::vector<PosInvoice> invoices = co_await std::move(load);
        if (!guard) co_return;
        if (_s.staff) {
            try {
                auto reading = _s.staff();
                _staff = co_await std::move(reading);
            } catch (...) {
                // the stored names stand
            }
            if (!guard) co_return;
        }
        InvoiceListQuery::sortNewestFirst(invoices);
        _all = std::move(invoices);
        _loading = false;
        updateStatistics();
        showState();
        applyFilters();
    } catch (const std::exception& failure) {
        if (!guard) co_return;
        _loading = false;
        QString text = errorDisplayText(failure, WidgetLanguage::of(this));
        const int at = text.indexOf(QLatin1String("Exception: "));
        if (at >= 0) text.remove(at, 11);
        _error = text;
        showState();
        co_return;
    }
    // After the next frame: the search the page was opened with, as given.
    QTimer::singleShot(0, this, [this] {
        if (!_searchParameter.trimmed().isEmpty()) _filterBar->search->setText(_searchParameter);
        applyFilters();
    });
}

void InvoicesListPage::applyFilters() {
    const InvoiceShownNames names = shownNames();
    const bool arabic = InvoiceTexts(this).isArabic();
    _shown = InvoiceListQuery::filter(
        _all, _filter, _filterBar ? _filterBar->search->text() : QString(),
        [&names, arabic](const PosInvoice& invoice) { return names.cashier(invoice, arabic); });
    _requestedPage = 1;
    showRows();
}

void InvoicesListPage::setFilter(InvoiceStatusFilter filter) {
    _filter = filter;
    _filterBar->setSelected(filter);
    applyFilters();
}

void InvoicesListPage::goToPage(int page) {
    _requestedPage = page;
    showRows();
}

void InvoicesListPage::replaceInvoice(const PosInvoice& invoice) {
    if (!InvoiceListQuery::replace(_all, invoice)) return;
    updateStatistics();
    applyFilters();
}

QCoro::Task<> InvoicesListPage::printStuckInvoices() {
    if (_printStuckRunning) co_return;
    const PageGuard guard(this);
    _printStuckRunning = true;
    refreshBusyMarks();
    const InvoiceTexts texts = InvoiceTexts(this);
    std::shared_ptr<PrintRun> run = _s.printRun;
    std::shared_ptr<PrinterService> printers = _s.printers;
    try {
        auto requeue = run->requeueStuckJobs();
        PrintRun::StuckJobs stuck = co_await std::move(requeue);
        int returned = stuck.requeued;
        QStringList returnedIds(stuck.requeuedIds.begin(), stuck.requeuedIds.end());
        // What may be on paper already is named and prints again only once the cashier has looked;
        // what the cashier skips stays unprinted, and is counted as such.
        int leftUnprinted = 0;
        if (!stuck.uncertain.empty() && guard) {
            const PrintJobTexts paper(this);
            ConfirmDialogOptions options;
            options.confirmLabel = paper.checkedPrintAgain();
            options.cancelLabel = paper.stuckSkipUncertain();
            auto asking = showAppConfirmDialog(this, paper.stuckMayHavePrinted(stuck.uncertain),
                                               paper.stuckMayHavePrintedTitle(), options);
            const std::optional<bool> answer = co_await std::move(asking);
            if (answer == true && guard) {
                std::vector<QString> ids;
                for (const LocalPrintJob& job : stuck.uncertain) {
                    ids.push_back(job.id);
                    returnedIds << job.id;
                }
                auto confirming = run->requeueConfirmed(std::move(ids));
                returned += co_await std::move(confirming);
            } else {
                leftUnprinted = static_cast<int>(stuck.uncertain.size());
            }
        }
        // The cashier waits for the paper: what went back prints now, and what did not print is
        // said, as a sale says it, instead of a success.
        std::vector<LocalPrintJob> notPrinted;
        if (returned < 1) {
            printers->printPendingJobsInBackground();
        } else {
            auto printing = printers->printPendingJobs(returnedIds);
            co_await std::move(printing);
            for (const QString& id : std::as_const(returnedIds)) {
                auto reading = printers->job(id);
                const std::optional<LocalPrintJob> job = co_await std::move(reading);
                if (job && job->status == LocalPrintJobStatus::failed) notPrinted.push_back(*job);
            }
        }
        if (guard) {
            QStringList said;
            if (!notPrinted.empty())
                said << notPrintedWarning(notPrinted);
            else if (returned >= 1)
                said << texts.invoicesStuckReturned(QString::number(returned));
            if (leftUnprinted > 0) said << texts.invoicesStuckLeftUnprinted(leftUnprinted);
            if (said.isEmpty())
                AppToast::show(this, texts.invoicesNoStuckJobs(), ToastKind::success);
            else
                AppToast::show(this, said.join(QLatin1Char('\n')),
                               notPrinted.empty() && leftUnprinted == 0 ? ToastKind::success
                                                                        : ToastKind::warning);
        }
    } catch (const std::exception& failure) {
        if (guard)
            AppToast::show(this, texts.invoicesStuckFailed() + failureText(failure, texts.languageCode()),
                           ToastKind::failure);
    }
    if (!guard) co_return;
    _printStuckRunning = false;
    refreshBusyMarks();
}

QString InvoicesListPage::notPrintedWarning(const std::vector<LocalPrintJob>& jobs) const {
    return PrintJobTexts(this).attemptsFailed(jobs, maxNotPrintedLines);
}

QString InvoicesListPage::failureText(const std::exception& error, const QString& languageCode) {
    const QString text = errorDisplayText(error, languageCode).trimmed();
    if (!text.isEmpty()) return text;
    if (const auto* app = dynamic_cast<const AppException*>(&error)) {
        if (app->code() && !app->code()->trimmed().isEmpty()) return app->code()->trimmed();
    }
    return InvoiceTexts(languageCode).invoiceUnknownError();
}

void InvoicesListPage::runAction(int row, InvoiceAction action) {
    if (row < 0 || row >= _model->rowCount()) return;
    const PosInvoice invoice = _model->invoiceAt(row);
    switch (action) {
    case InvoiceAction::pdf:
        runDetached(QStringLiteral("invoices.pdf"), [this, invoice] { return openPdf(invoice); });
        break;
    case InvoiceAction::paymentMethod:
        runDetached(QStringLiteral("invoices.payment_method"),
                    [this, invoice] { return editPaymentMethod(invoice); });
        break;
    case InvoiceAction::refund:
        runDetached(QStringLiteral("invoices.refund"),
                    [this, invoice] { return performFullRefund(invoice); });
        break;
    case InvoiceAction::voidSale:
        runDetached(QStringLiteral("invoices.void"), [this, invoice] { return performVoid(invoice); });
        break;
    case InvoiceAction::reprint:
        runDetached(QStringLiteral("invoices.reprint"), [this, invoice] { return reprintInvoice(invoice); });
        break;
    case InvoiceAction::details: openDetails(invoice); break;
    }
}

QCoro::Task<> InvoicesListPage::openPdf(PosInvoice invoice) {
    const QString id = invoice.localOfflineUuid;
    if (_generatingPdf.contains(id)) co_return;
    const PageGuard guard(this);
    _generatingPdf.insert(id);
    refreshBusyMarks();
    const InvoiceTexts texts = InvoiceTexts(this);
    std::optional<QString> failure;
    try {
        auto making = InvoicePdf::build({_s.context, _s.printers}, invoice);
        const std::optional<QByteArray> pdf = co_await std::move(making);
        if (guard && pdf) {
            auto showing =
                showPdfPreview(this, *pdf, texts.invoicePdfPreviewTitle() + InvoicePdf::numberOf(invoice),
                               InvoicePdf::fileNameOf(invoice));
            co_await std::move(showing);
        }
    } catch (const std::exception& error) {
        failure = failureText(error, texts.languageCode());
    }
    if (!guard) co_return;
    if (failure) AppToast::show(this, texts.pdfGenerationError() + *failure, ToastKind::failure);
    _generatingPdf.remove(id);
    refreshBusyMarks();
}

QCoro::Task<> InvoicesListPage::editPaymentMethod(PosInvoice invoice) {
    const QString id = invoice.localOfflineUuid;
    if (_changingPayment.contains(id)) co_return;
    const PageGuard guard(this);
    const InvoiceTexts texts = InvoiceTexts(this);
    const QString language = texts.languageCode();
    auto* dialog = new AppDialog(texts.invoiceActionPaymentMethod(), this);
    dialog->setObjectName(QStringLiteral("PaymentMethodDialog"));
    addChangedInvoiceLine(dialog, invoice, QStringLiteral("PaymentMethodInvoice"));
    auto chosen = std::make_shared<QString>();
    const AppGlyph glyphs[] = {AppGlyph::payments, AppGlyph::creditCard, AppGlyph::creditCard,
                               AppGlyph::ticket};
    int position = 0;
    for (const QString& code : invoicePaymentMethodChoices()) {
        QPushButton* option =
            dialog->addChoice(InvoiceListStyle::payment(code, language).label,
                              AppIcons::glyph(glyphs[position++], AppTheme::color(AppTheme::Tone::primary)));
        option->setObjectName(QStringLiteral("PaymentMethodOption_") + code);
        option->setProperty("current", code == invoice.paymentMethod);
        if (code == invoice.paymentMethod) {
            // The current method: green, with a tick in place of its own mark.
            option->setIcon(AppIcons::glyph(AppGlyph::checkCircle, AppTheme::color(AppTheme::Tone::success)));
            AppTheme::setTone(option, AppTheme::Tone::success);
        }
        QObject::connect(option, &QPushButton::clicked, dialog, [dialog, chosen, code] {
            *chosen = code;
            dialog->accept();
        });
    }
    const int answer = co_await awaitDialog(dialog);
    if (answer != AppDialog::Accepted || chosen->isEmpty() || *chosen == invoice.paymentMethod || !guard)
        co_return;
    const QString code = *chosen;
    _changingPayment.insert(id);
    refreshBusyMarks();
    std::shared_ptr<PosInvoiceController> controller = _s.invoices;
    // Copied now: the change is sent even when the page closed while it was made.
    const std::function<void()> send = _s.sendChanges;
    try {
        auto change = controller->updatePaymentMethod(invoice, code);
        const PosInvoice changed = co_await std::move(change);
        if (send) send();
        if (guard) {
            replaceInvoice(changed);
            AppToast::show(this,
                           texts.invoicePaymentChanged() + InvoiceListStyle::payment(code, language).label,
                           ToastKind::success);
        }
    } catch (const std::exception& error) {
        if (guard)
            AppToast::show(this, texts.invoicePaymentChangeFailed() + failureText(error, language),
                           ToastKind::failure);
    }
    if (!guard) co_return;
    _changingPayment.remove(id);
    refreshBusyMarks();
}

QCoro::Task<> InvoicesListPage::performFullRefund(PosInvoice invoice) {
    const PageGuard guard(this);
    const InvoiceTexts texts = InvoiceTexts(this);
    const QString language = texts.languageCode();
    const Fils remaining = InvoiceListQuery::netFils(invoice);
    const bool tracksStock = PosModeRules::tracksInventory(invoice.posMode);
    auto* dialog = new AppDialog(texts.invoiceRefundTitle(), this);
    dialog->setObjectName(QStringLiteral("RefundDialog"));
    addChangedInvoiceLine(dialog, invoice, QStringLiteral("RefundInvoice"));
    dialog->addText(texts.invoiceRefundQuestion(texts.money(remaining)))
        ->setObjectName(QStringLiteral("RefundQuestion"));
    QPointer<QCheckBox> restock;
    if (tracksStock) {
        restock = new QCheckBox(texts.invoiceRefundRestock(), dialog);
        restock->setObjectName(QStringLiteral("RefundRestock"));
        restock->setChecked(true);
        restock->setMinimumHeight(44);
        dialog->contentLayout()->addWidget(restock);
    }
    auto* reasonField =
        new AppTextField(texts.invoiceRefundReason(), texts.invoiceRefundReasonHint(), dialog);
    reasonField->field()->setObjectName(QStringLiteral("RefundReason"));
    dialog->contentLayout()->addWidget(reasonField);
    QPointer<QLineEdit> reasonEdit = reasonField->field();
    auto* cancel = dialog->addAction(AppLocalizations(language).cancel(), QStringLiteral("text"));
    cancel->setObjectName(QStringLiteral("RefundCancel"));
    QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog] { dialog->done(AppDialog::Rejected); });
    auto* confirm = dialog->addAction(texts.invoiceRefundConfirm(), QStringLiteral("destructive"));
    confirm->setObjectName(QStringLiteral("RefundConfirm"));
    QObject::connect(confirm, &QPushButton::clicked, dialog, [dialog] { dialog->accept(); });
    // Read while the dialog is still there: it is deleted once it has answered.
    auto reason = std::make_shared<QString>();
    auto restockChosen = std::make_shared<bool>(tracksStock);
    QObject::connect(dialog, &OverlayPanel::finished, dialog, [reasonEdit, restock, reason, restockChosen] {
        if (reasonEdit) *reason = reasonEdit->text().trimmed();
        if (restock) *restockChosen = restock->isChecked();
    });
    const int answer = co_await awaitDialog(dialog);
    if (answer != AppDialog::Accepted || !guard) co_return;
    const bool returnStock = tracksStock && *restockChosen;
    std::shared_ptr<PosInvoiceController> controller = _s.invoices;
    // Copied now: the change is sent even when the page closed while it was made.
    const std::function<void()> send = _s.sendChanges;
    try {
        auto refund = controller->refundInvoice(remaining, invoice, *reason, returnStock);
        const PosInvoice refunded = co_await std::move(refund);
        if (send) send();
        if (!guard) co_return;
        replaceInvoice(refunded);
        const QString message = !PosModeRules::tracksInventory(refunded.posMode)
                                    ? texts.invoiceRefundWithoutStock()
                                : returnStock ? texts.invoiceRefundRestocked()
                                              : texts.invoiceRefundNotRestocked();
        AppToast::show(this, message, ToastKind::success);
    } catch (const std::exception& error) {
        if (guard)
            AppToast::show(this, texts.invoiceRefundFailed() + failureText(error, language),
                           ToastKind::failure);
    }
}

QCoro::Task<> InvoicesListPage::performVoid(PosInvoice invoice) {
    const PageGuard guard(this);
    const InvoiceTexts texts = InvoiceTexts(this);
    const QString language = texts.languageCode();
    auto* dialog = new AppDialog(texts.invoiceVoidTitle(), this);
    dialog->setObjectName(QStringLiteral("VoidDialog"));
    addChangedInvoiceLine(dialog, invoice, QStringLiteral("VoidInvoice"));
    dialog
        ->addText(PosModeRules::tracksInventory(invoice.posMode) ? texts.invoiceVoidReversesStock()
                                                                 : texts.invoiceVoidKeepsStock())
        ->setObjectName(QStringLiteral("VoidMessage"));
    auto* reasonField = new AppTextField(texts.invoiceVoidReason(), {}, dialog);
    reasonField->field()->setObjectName(QStringLiteral("VoidReason"));
    dialog->contentLayout()->addWidget(reasonField);
    QPointer<QLineEdit> reasonEdit = reasonField->field();
    auto* back = dialog->addAction(texts.invoiceVoidBack(), QStringLiteral("text"));
    back->setObjectName(QStringLiteral("VoidBack"));
    QObject::connect(back, &QPushButton::clicked, dialog, [dialog] { dialog->done(AppDialog::Rejected); });
    auto* confirm = dialog->addAction(texts.invoiceVoidConfirm(), QStringLiteral("destructive"));
    confirm->setObjectName(QStringLiteral("VoidConfirm"));
    QObject::connect(confirm, &QPushButton::clicked, dialog, [dialog] { dialog->accept(); });
    auto reason = std::make_shared<QString>();
    QObject::connect(dialog, &OverlayPanel::finished, dialog, [reasonEdit, reason] {
        if (reasonEdit) *reason = reasonEdit->text().trimmed();
    });
    const int answer = co_await awaitDialog(dialog);
    if (answer != AppDialog::Accepted || !guard) co_return;
    std::shared_ptr<PosInvoiceController> controller = _s.invoices;
    // Copied now: the change is sent even when the page closed while it was made.
    const std::function<void()> send = _s.sendChanges;
    try {
        auto voiding = controller->voidInvoice(invoice, *reason);
        const PosInvoice voided = co_await std::move(voiding);
        if (send) send();
        if (!guard) co_return;
        replaceInvoice(voided);
        AppToast::show(this, texts.invoiceVoided(), ToastKind::success);
    } catch (const std::exception& error) {
        if (guard)
            AppToast::show(this, texts.invoiceVoidFailed() + failureText(error, language),
                           ToastKind::failure);
    }
}

QCoro::Task<> InvoicesListPage::reprintInvoice(PosInvoice invoice) {
    const QString id = invoice.localOfflineUuid;
    if (_reprinting.contains(id)) co_return;
    const PageGuard guard(this);
    _reprinting.insert(id);
    refreshBusyMarks();
    const InvoiceTexts texts = InvoiceTexts(this);
    const std::optional<PosBootstrap> context = _s.context->current();
    const Json printers = context ? context->printers : Json::array();
    std::shared_ptr<PrinterService> service = _s.printers;
    try {
        auto queueing = service->enqueueReprint(
            printers, PrintableInvoice(invoice.toJson(), invoice.displayOrderNumber()));
        const LocalPrintJob queued = co_await std::move(queueing);
        // The cashier waits on this paper: the run prints it now, and the toast says whether it
        // printed or, as a sale says it, why it did not.
        co_await service->printPendingJobs({queued.id});
        const std::optional<LocalPrintJob> after = co_await service->job(queued.id);
        if (guard) {
            if (after && after->status == LocalPrintJobStatus::completed)
                AppToast::show(this, texts.invoiceReprinted(), ToastKind::success);
            else if (after && after->status == LocalPrintJobStatus::failed)
                AppToast::show(this, PrintJobTexts(this).attemptFailed(*after), ToastKind::warning);
            else
                AppToast::show(this, texts.invoiceReprintQueued(), ToastKind::warning);
        }
    } catch (const std::exception& error) {
        if (guard)
            AppToast::show(this, texts.invoiceReprintFailed() + failureText(error, texts.languageCode()),
                           ToastKind::failure);
    }
    if (!guard) co_return;
    _reprinting.remove(id);
    refreshBusyMarks();
}

void InvoicesListPage::openDetails(const PosInvoice& invoice) {
    if (_s.openDetails) _s.openDetails(this, invoice, shownNames());
}

InvoiceShownNames InvoicesListPage::shownNames() const {
    const std::optional<PosBootstrap> context = _s.context ? _s.context->current() : std::nullopt;
    return InvoiceShownNames(_staff,
                             context ? std::optional<PosRegister>(context->posRegister) : std::nullopt,
                             context ? context->store : Json());
}

} // namespace tpos
