#include "features/shift/presentation/shift_details_page.h"

#include "core/errors/app_exception.h"
#include "core/money/fils_money.h"
#include "features/invoices/presentation/invoice_detail_page.h"
#include "features/payments/models/payment_method_codes.h"
#include "features/shift/application/shift_formats.h"
#include "features/shift/application/shift_records.h"
#include "features/shift/application/shift_report_payload.h"
#include "features/shift/presentation/shift_history_list.h"
#include "features/shift/presentation/shift_page_parts.h"
#include "features/shift/presentation/shift_texts.h"
#include "shared/ui/router/page_guard.h"
#include "shared/ui/router/route_paths.h"
#include "shared/ui/router/router_view.h"
#include "shared/ui/theme/app_theme.h"
#include "shared/ui/widgets/app_badge.h"
#include "shared/ui/widgets/app_button.h"
#include "shared/ui/widgets/app_error.h"
#include "shared/ui/widgets/app_icons.h"
#include "shared/ui/widgets/app_loading.h"
#include "shared/ui/widgets/app_toast.h"
#include "shared/ui/widgets/bidi_text.h"
#include "shared/ui/widgets/offline_banner.h"
#include "shared/ui/widgets/page_parts.h"
#include "shared/ui/widgets/pdf_preview_dialog.h"
#include "shared/ui/widgets/pos_scaffold.h"
#include "shared/ui/widgets/pos_topbar.h"
#include "shared/ui/widgets/print_job_texts.h"
#include "shared/ui/widgets/responsive_grid.h"
#include "shared/ui/widgets/widget_language.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QSet>
#include <QStringList>
#include <QVBoxLayout>
#include <algorithm>

namespace tpos {

namespace {

using shift_page_parts::card;

QLabel* heading(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    AppTheme::setTextRole(label, AppTheme::TextRole::titleMedium);
    return label;
}

QIcon emptyIcon(AppGlyph glyph) {
    return AppIcons::glyph(glyph, AppTheme::color(AppTheme::Tone::muted));
}

QString joined(const std::vector<QString>& names, const QString& separator) {
    QStringList kept;
    for (const QString& name : names) {
        if (!name.trimmed().isEmpty()) kept << name;
    }
    return kept.isEmpty() ? ShiftFormats::missing : kept.join(separator);
}

QString orMissing(const std::optional<QString>& text) {
    return text && !text->trimmed().isEmpty() ? *text : ShiftFormats::missing;
}

} // namespace

ShiftDetailsPage::ShiftDetailsPage(Services services, QString shiftId, QWidget* parent)
    : QWidget(parent), _s(std::move(services)), _shiftId(std::move(shiftId)),
      _output(_s.printers, _s.context) {
    setObjectName(QStringLiteral("ShiftDetailsPage"));
    const ShiftTexts texts(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    const auto action = [this](const QString& name, const QString& tip, AppGlyph glyph) {
        auto* button =
            new AppButton(QString(), {}, AppButtonVariant::ghost, AppButtonSize::small, glyph, false, this);
        button->setObjectName(name);
        button->setToolTip(tip);
        button->setAccessibleName(tip);
        return button;
    };
    _preview = action(QStringLiteral("ShiftReportPreview"), texts.reportPreview(), AppGlyph::document);
    _print = action(QStringLiteral("ShiftReportPrint"), texts.reportPrint(), AppGlyph::printer);
    _refresh = action(QStringLiteral("ShiftDetailsRefresh"), texts.refresh(), AppGlyph::refresh);
    auto* topbar = new PosTopbar(
        texts.detailsTitle(), {_preview, _print, _refresh}, true,
        [this] {
            if (RouterView* router = RouterView::of(this)) router->go(RoutePaths::shift);
        },
        this);

    auto* body = new QWidget(this);
    _bodyLayout = new QVBoxLayout(body);
    _bodyLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new PosScaffold(body, topbar, {.hideSidebar = true}, this));
    render();
    reload();
}

int ShiftDetailsPage::figureColumns(int width) {
    if (width >= 850) return 3;
    if (width >= 520) return 2;
    return 1;
}

Json ShiftDetailsPage::reportPayload() const {
    // The payment methods are named by the printer service in the printer's language (and by the
    // preview in its printer's), so a report reads the same from whichever screen it is printed.
    ShiftReportPayload::Options options;
    options.now = _s.clock->now();
    return ShiftReportPayload::build(_shift.value_or(ShiftState{}), ShiftCloseReport::fromInvoices(_invoices),
                                     options);
}

QCoro::Task<> ShiftDetailsPage::reload() {
    if (_reloadRunning) co_return; // loads never overlap
    const PageGuard guard(this);
    _reloadRunning = true;
    _loading = true;
    _loadError.reset();
    render();
    std::shared_ptr<ShiftRecords> records = _s.records;
    std::optional<ShiftRecords::Details> details;
    std::optional<QString> failure;
    try {
        auto read = records->details(_shiftId);
        details = co_await std::move(read);
    } catch (...) {
        failure = errorDisplayText(std::current_exception(), WidgetLanguage::of(this));
    }
    if (!guard) co_return;
    std::optional<std::vector<Employee>> staff;
    if (details && _s.staff) {
        try {
            auto reading = _s.staff();
            staff = co_await std::move(reading);
        } catch (...) {
            staff.reset(); // the stored names stand
        }
        if (!guard) co_return;
    }
    if (staff) _staff = std::move(*staff);
    if (details) {
        _shift = details->shift && details->shift->shiftId ? details->shift : std::nullopt;
        if (details->invoices.size() != _invoices.size()) _invoicePage = 0;
        _invoices = std::move(details->invoices);
    }
    _loadError = failure;
    _loading = false;
    _reloadRunning = false;
    render();
    Q_EMIT loadFinished();
}

void ShiftDetailsPage::refreshActions() {
    const bool shown = _shift.has_value() && !_loading && !_loadError;
    _preview->setAction(shown && !_previewing ? std::function<void()>([this] { previewReport(); }) : nullptr);
    _preview->setBusy(_previewing);
    _print->setAction(shown && !_printing ? std::function<void()>([this] { printReport(); }) : nullptr);
    _print->setBusy(_printing);
    _refresh->setAction(_loading ? nullptr : std::function<void()>([this] { reload(); }));
}

void ShiftDetailsPage::render() {
    refreshActions();
    if (_body) {
        _body->hide();
        _body->deleteLater();
    }
    _invoiceRows = nullptr;
    const ShiftTexts texts(this);
    QWidget* body = nullptr;
    if (_loading) {
        body = new AppLoading({}, this);
    } else if (_loadError) {
        body = new AppError(
            *_loadError, [this] { reload(); }, this);
    } else if (!_shift) {
        body = new AppEmptyState(texts.notFound(), texts.notFoundText(), emptyIcon(AppGlyph::shift), this);
        body->setObjectName(QStringLiteral("ShiftNotFound"));
    } else {
        std::optional<ShiftCloseReport> report;
        QString figuresError;
        try {
            report = ShiftCloseReport::fromInvoices(_invoices);
        } catch (const std::exception& error) {
            figuresError = errorDisplayText(error, WidgetLanguage::of(this));
        }
        if (!report) {
            body = new AppError(
                figuresError, [this] { reload(); }, this);
        } else {
            QVBoxLayout* column = nullptr;
            QScrollArea* scroll = PageParts::scrollingColumn(this, &column, 4, 14);
            scroll->setObjectName(QStringLiteral("ShiftDetailsScroll"));
            column->addWidget(buildSummary(texts, *report));
            column->addWidget(buildBreakdown(texts, *report));
            column->addWidget(buildInvoices(texts));
            column->addStretch(1);
            body = scroll;
        }
    }
    _bodyLayout->addWidget(body);
    _body = body;
    renderInvoices();
}

InvoiceShownNames ShiftDetailsPage::shownNames() const {
    const std::optional<PosBootstrap> context = _s.context ? _s.context() : std::nullopt;
    return InvoiceShownNames(_staff,
                             context ? std::optional<PosRegister>(context->posRegister) : std::nullopt,
                             context ? context->store : Json());
}

std::vector<QString> ShiftDetailsPage::shownCashierNames(bool arabic) const {
    const InvoiceShownNames shown = shownNames();
    QSet<QString> names;
    for (const PosInvoice& invoice : _invoices) {
        if (invoice.status == PosInvoiceStatus::voided) continue;
        const std::optional<QString> name = shown.employee(invoice.cashierId, invoice.cashierName, arabic);
        if (name && !name->trimmed().isEmpty()) names.insert(name->trimmed());
    }
    std::vector<QString> sorted(names.begin(), names.end());
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

std::vector<QString> ShiftDetailsPage::shownRegisterNames(const QString& languageCode) const {
    const InvoiceShownNames shown = shownNames();
    QSet<QString> names;
    for (const PosInvoice& invoice : _invoices) {
        if (invoice.status == PosInvoiceStatus::voided) continue;
        const QString name = shown.registerName(invoice, languageCode);
        if (!name.isEmpty()) names.insert(name);
    }
    std::vector<QString> sorted(names.begin(), names.end());
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

QWidget* ShiftDetailsPage::buildSummary(const ShiftTexts& texts, const ShiftCloseReport& report) {
    const ShiftState& shift = *_shift;
    QFrame* summary = card(this, QStringLiteral("ShiftSummaryCard"));
    auto* layout = new QVBoxLayout(summary);
    layout->setContentsMargins(18, 16, 18, 16);
    layout->setSpacing(10);
    layout->addLayout(summaryTop(texts, summary));
    layout->addWidget(summaryChips(texts, summary));
    if (shift.closingNotes && !shift.closingNotes->trimmed().isEmpty()) {
        auto* notes = new QLabel(texts.closingNotesLine() + *shift.closingNotes, summary);
        notes->setObjectName(QStringLiteral("ShiftClosingNotesLine"));
        notes->setWordWrap(true);
        layout->addWidget(notes);
    }
    layout->addWidget(figureTiles(texts, report, summary));
    auto* calculation = new QLabel(
        // Each amount is its own island; the sentence around them follows the reading direction.
        ShiftTexts::fill(texts.detailsCalculationTemplate(),
                         {{"gross", texts.money(report.grossTotalFils)},
                          {"discounts", texts.money(report.discountTotalFils)},
                          {"refunds", texts.money(report.refundTotalFils)},
                          {"net", texts.money(report.netSalesTotalFils)}}),
        summary);
    calculation->setObjectName(QStringLiteral("ShiftDetailsCalculation"));
    calculation->setWordWrap(true);
    AppTheme::setTone(calculation, AppTheme::Tone::secondary);
    layout->addWidget(calculation);
    return summary;
}

// The report's heading and times, and the shift's state.
QHBoxLayout* ShiftDetailsPage::summaryTop(const ShiftTexts& texts, QWidget* summary) {
    const ShiftState& shift = *_shift;
    auto* top = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    titles->setSpacing(4);
    auto* title =
        heading(texts.reportHeading() + leftToRightIsland(shift.shiftId->left(8).toUpper()), summary);
    title->setObjectName(QStringLiteral("ShiftReportHeading"));
    titles->addWidget(title);
    QString times = texts.openedAt() + leftToRightIsland(ShiftFormats::dateTime(shift.openedAt));
    if (shift.closedAt) times += texts.closedAt() + leftToRightIsland(ShiftFormats::dateTime(shift.closedAt));
    auto* when = new QLabel(times, summary);
    when->setObjectName(QStringLiteral("ShiftReportTimes"));
    AppTheme::setTone(when, AppTheme::Tone::secondary);
    titles->addWidget(when);
    top->addLayout(titles, 1);
    const bool open = shift.isOpen();
    auto* badge = new AppBadge(open ? texts.stateOpen() : texts.stateClosed(),
                               AppTheme::color(open ? AppTheme::Tone::success : AppTheme::Tone::muted),
                               std::nullopt, summary);
    badge->setObjectName(QStringLiteral("ShiftStateBadge"));
    top->addWidget(badge, 0, Qt::AlignTop);
    return top;
}

// The report date, the registers, the cashiers, who opened and who closed, three to a row.
QWidget* ShiftDetailsPage::summaryChips(const ShiftTexts& texts, QWidget* summary) {
    const ShiftState& shift = *_shift;
    const QString separator = texts.nameSeparator();
    auto* chips = new QWidget(summary);
    auto* chipFlow = new QGridLayout(chips);
    chipFlow->setContentsMargins(0, 0, 0, 0);
    chipFlow->setSpacing(8);
    const InvoiceShownNames shown = shownNames();
    const std::pair<const char*, QString> chipTexts[] = {
        {"ReportDate", texts.chipReportDate() + leftToRightIsland(ShiftFormats::date(
                                                    shift.closedAt ? shift.closedAt : _s.clock->now()))},
        {"Register", texts.chipRegister() + joined(shownRegisterNames(texts.languageCode()), separator)},
        {"Cashier", texts.chipCashier() + joined(shownCashierNames(texts.isArabic()), separator)},
        {"OpenedBy",
         texts.chipOpenedBy() + orMissing(shown.employee(shift.openedByEmployeeId, shift.openedByEmployeeName,
                                                         texts.isArabic()))},
        {"ClosedBy",
         texts.chipClosedBy() + orMissing(shown.employee(shift.closedByEmployeeId, shift.closedByEmployeeName,
                                                         texts.isArabic()))},
    };
    int index = 0;
    for (const auto& [name, text] : chipTexts) {
        auto* chip = new QLabel(text, chips);
        chip->setObjectName(QStringLiteral("ShiftChip") + QLatin1String(name));
        AppTheme::setShape(chip, AppTheme::Shape::infoChip);
        AppTheme::setWeight(chip, AppTheme::Weight::semibold);
        AppTheme::setTone(chip, AppTheme::Tone::primaryDark);
        chipFlow->addWidget(chip, index / 3, index % 3);
        ++index;
    }
    return chips;
}

QWidget* ShiftDetailsPage::figureTiles(const ShiftTexts& texts, const ShiftCloseReport& report,
                                       QWidget* summary) {
    auto* tiles = new ResponsiveGrid(&ShiftDetailsPage::figureColumns, 10, summary);
    tiles->setObjectName(QStringLiteral("ShiftFigureTiles"));
    struct Figure {
        QString label;
        QString value;
        AppTheme::Tone tone;
    };
    const Figure figures[] = {
        {texts.gross(), texts.money(report.grossTotalFils), AppTheme::Tone::primary},
        {texts.discounts(), texts.money(report.discountTotalFils), AppTheme::Tone::warning},
        {texts.orderCount(), QString::number(report.orderCount), AppTheme::Tone::secondaryAccent},
        {texts.cashSaleCount(), QString::number(report.cashSaleCount), AppTheme::Tone::success},
        {texts.refunds(), texts.money(report.refundTotalFils), AppTheme::Tone::error},
        {texts.netSales(), texts.money(report.netSalesTotalFils), AppTheme::Tone::primaryDark},
    };
    for (const Figure& figure : figures) {
        auto* tile = new QFrame(tiles);
        tile->setObjectName(QStringLiteral("ShiftFigure"));
        tile->setProperty("figureLabel", figure.label);
        AppTheme::setSurface(tile, AppTheme::Surface::figureTile);
        auto* tileLayout = new QVBoxLayout(tile);
        tileLayout->setContentsMargins(14, 10, 14, 10);
        auto* label = new QLabel(figure.label, tile);
        AppTheme::setTextRole(label, AppTheme::TextRole::caption);
        AppTheme::setTone(label, AppTheme::Tone::secondary);
        tileLayout->addWidget(label);
        auto* value = new QLabel(figure.value, tile);
        value->setObjectName(QStringLiteral("ShiftFigureValue"));
        AppTheme::setTextRole(value, AppTheme::TextRole::titleLarge);
        AppTheme::setTone(value, figure.tone);
        tileLayout->addWidget(value);
        tiles->addItem(tile);
    }
    return tiles;
}

QWidget* ShiftDetailsPage::buildBreakdown(const ShiftTexts& texts, const ShiftCloseReport& report) {
    QFrame* breakdown = card(this, QStringLiteral("ShiftPaymentBreakdown"));
    auto* layout = new QVBoxLayout(breakdown);
    layout->setContentsMargins(18, 16, 18, 16);
    layout->setSpacing(10);
    layout->addWidget(heading(texts.salesByMethod(), breakdown));
    if (report.paymentLines.empty()) {
        layout->addWidget(new AppEmptyState(texts.noSales(), {}, emptyIcon(AppGlyph::payments), breakdown));
        return breakdown;
    }
    auto* table = new QWidget(breakdown);
    table->setObjectName(QStringLiteral("ShiftPaymentTable"));
    auto* grid = new QGridLayout(table);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    grid->setColumnStretch(0, 4);
    grid->setColumnStretch(1, 2);
    grid->setColumnStretch(2, 3);
    const QString language = texts.languageCode();
    int row = 0;
    const auto addRow = [&](const QString& name, const QString& count, const QString& total,
                            AppTheme::Surface cell, const QString& rowName) {
        auto* first = new QLabel(name, table);
        first->setObjectName(rowName + QStringLiteral("Name"));
        first->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
        auto* second = new QLabel(count, table);
        second->setObjectName(rowName + QStringLiteral("Count"));
        second->setAlignment(Qt::AlignCenter);
        auto* third = new QLabel(leftToRightIsland(total), table);
        third->setObjectName(rowName + QStringLiteral("Total"));
        third->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
        for (QLabel* shown : {first, second, third}) {
            AppTheme::setSurface(shown, cell);
            // The head and the closing total stand out in heavy type, the total in deep blue.
            if (cell != AppTheme::Surface::tableCell) AppTheme::setWeight(shown, AppTheme::Weight::heavy);
            if (cell == AppTheme::Surface::tableTotalCell)
                AppTheme::setTone(shown, AppTheme::Tone::primaryDark);
        }
        grid->addWidget(first, row, 0);
        grid->addWidget(second, row, 1);
        grid->addWidget(third, row, 2);
        ++row;
    };
    addRow(texts.tableMethod(), texts.tablePayments(), texts.tableTotal(), AppTheme::Surface::tableHeadCell,
           QStringLiteral("ShiftPaymentHeader"));
    Fils sum = 0;
    for (const ShiftPaymentSummary& line : report.paymentLines) {
        // A standard method by its own name in this language, a store's own by the name it was sold under.
        const QString name = line.label.value_or(PaymentMethods::nameOf(line.method, language));
        addRow(name, QString::number(line.invoiceCount), FilsMoney::formatKwd(line.totalFils, language),
               AppTheme::Surface::tableCell, QStringLiteral("ShiftPaymentRow"));
        sum += line.totalFils;
    }
    // The column counts payments: its total adds it up (the orders are among the figures above).
    addRow(texts.tableFinalTotal(), QString::number(report.paymentCount()),
           FilsMoney::formatKwd(sum, language), AppTheme::Surface::tableTotalCell,
           QStringLiteral("ShiftPaymentFinal"));
    layout->addWidget(table);
    if (report.hasSplitSales()) layout->addWidget(shift_page_parts::splitPaymentsNote(texts, breakdown));
    return breakdown;
}

QWidget* ShiftDetailsPage::buildInvoices(const ShiftTexts& texts) {
    QFrame* invoices = card(this, QStringLiteral("ShiftInvoicesCard"));
    auto* layout = new QVBoxLayout(invoices);
    layout->setContentsMargins(0, 16, 0, 8);
    layout->setSpacing(8);
    auto* top = new QHBoxLayout;
    top->setContentsMargins(18, 0, 18, 0);
    top->addWidget(heading(texts.invoicesTitle(), invoices), 1);
    auto* count = new AppBadge(texts.invoiceCount(static_cast<int>(_invoices.size())),
                               AppTheme::color(AppTheme::Tone::primary), std::nullopt, invoices);
    count->setObjectName(QStringLiteral("ShiftInvoiceCount"));
    top->addWidget(count);
    layout->addLayout(top);
    auto* rows = new QWidget(invoices);
    rows->setObjectName(QStringLiteral("ShiftInvoiceRows"));
    auto* rowsLayout = new QVBoxLayout(rows);
    rowsLayout->setContentsMargins(0, 0, 0, 0);
    rowsLayout->setSpacing(0);
    layout->addWidget(rows);
    _invoiceRows = rows;
    return invoices;
}

void ShiftDetailsPage::renderInvoices() {
    if (!_invoiceRows) return;
    QLayout* layout = _invoiceRows->layout();
    PageParts::clear(layout);
    const ShiftTexts texts(this);
    const int count = static_cast<int>(_invoices.size());
    if (count == 0) {
        layout->addWidget(
            new AppEmptyState(texts.noInvoices(), {}, emptyIcon(AppGlyph::document), _invoiceRows));
        return;
    }
    const int pages = ShiftPaging::pageCount(count);
    _invoicePage = ShiftPaging::clamp(_invoicePage, count);
    const auto [first, end] = ShiftPaging::slice(_invoicePage, count);
    for (int i = first; i < end; ++i) {
        const PosInvoice& invoice = _invoices[static_cast<std::size_t>(i)];
        if (i > first) {
            auto* line = new QFrame(_invoiceRows);
            line->setFixedHeight(1);
            AppTheme::setSurface(line, AppTheme::Surface::divider);
            layout->addWidget(line);
        }
        layout->addWidget(invoiceRow(texts, invoice));
    }
    if (pages > 1) {
        const int shown = _invoicePage;
        std::function<void()> previous;
        std::function<void()> next;
        if (shown >= 1)
            previous = [this, shown] {
                _invoicePage = shown - 1;
                renderInvoices();
            };
        if (shown < pages - 1)
            next = [this, shown] {
                _invoicePage = shown + 1;
                renderInvoices();
            };
        layout->addWidget(new ShiftPaginationBar(shown, pages, previous, next, _invoiceRows));
    }
}

// An invoice of the shift: its number, the time and the payment under it, and the amount kept; a tap
// opens its details.
QWidget* ShiftDetailsPage::invoiceRow(const ShiftTexts& texts, const PosInvoice& invoice) {
    const QString language = texts.languageCode();
    auto* row = new ShiftTapRow([this, invoice] { InvoiceDetailPage::open(this, invoice, shownNames()); },
                                _invoiceRows);
    row->setObjectName(QStringLiteral("ShiftInvoiceRow"));
    row->setProperty("invoiceId", invoice.localOfflineUuid);
    row->setMinimumHeight(56);
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(18, 8, 18, 8);
    auto* texts2 = new QVBoxLayout;
    texts2->setSpacing(2);
    // The order number on the customer's receipt; the server's number only for a sale without one.
    const std::optional<QString> order = invoice.displayOrderNumber();
    const QString titleText =
        order ? *order
        : invoice.invoiceNumber && !invoice.invoiceNumber->isEmpty()
            ? *invoice.invoiceNumber
            : texts.offlineInvoice() + ShiftFormats::shortInvoiceId(invoice.localOfflineUuid);
    auto* title = new QLabel(row);
    title->setObjectName(QStringLiteral("ShiftInvoiceTitle"));
    AppTheme::setWeight(title, AppTheme::Weight::heavy);
    // A number alone has no direction of its own: it starts where the line under it starts.
    title->setAlignment(startEdge(layoutDirection()) | Qt::AlignVCenter);
    title->setText(title->fontMetrics().elidedText(titleText, Qt::ElideRight, 520));
    title->setToolTip(titleText);
    texts2->addWidget(title);
    auto* subtitle = new QLabel(
        ShiftTexts::fill(texts.invoiceSubtitleTemplate(),
                         {{"time", leftToRightIsland(ShiftFormats::time(invoice.createdAt))},
                          {"payment", invoice.paymentMethodName(invoice.paymentMethod, language)}}),
        row);
    subtitle->setObjectName(QStringLiteral("ShiftInvoiceSubtitle"));
    AppTheme::setTextRole(subtitle, AppTheme::TextRole::caption);
    AppTheme::setTone(subtitle, AppTheme::Tone::secondary);
    texts2->addWidget(subtitle);
    rowLayout->addLayout(texts2, 1);
    auto* amount = new QLabel(texts.money(invoice.totalFils - invoice.refundedAmountFils), row);
    amount->setObjectName(QStringLiteral("ShiftInvoiceAmount"));
    AppTheme::setWeight(amount, AppTheme::Weight::heavy);
    AppTheme::setTone(amount, AppTheme::Tone::primary);
    rowLayout->addWidget(amount);
    return row;
}

QCoro::Task<> ShiftDetailsPage::printReport() {
    if (!_shift || _printing) co_return;
    const PageGuard guard(this);
    const ShiftTexts texts(this);
    _printing = true;
    refreshActions();
    std::optional<QString> failure;
    std::optional<LocalPrintJob> notPrinted;
    try {
        // The shift's own id: the server's number once it has one, also on a page opened by the
        // local id.
        auto print = _output.print(reportPayload(), *_shift->shiftId);
        notPrinted = co_await std::move(print);
    } catch (...) {
        failure = errorDisplayText(std::current_exception(), WidgetLanguage::of(this));
    }
    if (!guard) co_return;
    if (failure) {
        AppToast::show(this, *failure, ToastKind::failure);
    } else if (notPrinted) {
        // As a sale's receipt: it prints by itself once the printer is back, or it may be on paper
        // in part, so pressing again would print a second report.
        AppToast::show(this, PrintJobTexts(this).attemptFailed(*notPrinted), ToastKind::warning);
    } else {
        AppToast::show(this, texts.reportPrinted(), ToastKind::success);
    }
    _printing = false;
    refreshActions();
    Q_EMIT printFinished();
}

QCoro::Task<> ShiftDetailsPage::previewReport() {
    if (!_shift || _previewing) co_return;
    const PageGuard guard(this);
    const ShiftTexts texts(this);
    _previewing = true;
    refreshActions();
    std::optional<QString> failure;
    QByteArray pdf;
    try {
        auto build = _output.previewPdf(reportPayload(), texts.previewNotReady());
        pdf = co_await std::move(build);
    } catch (...) {
        failure = errorDisplayText(std::current_exception(), WidgetLanguage::of(this));
    }
    if (!guard) co_return;
    if (failure) {
        AppToast::show(this, *failure, ToastKind::failure);
    } else {
        auto show =
            showPdfPreview(this, pdf, texts.reportPreview(), ShiftReportOutput::fileName(*_shift->shiftId));
        co_await std::move(show);
        if (!guard) co_return;
    }
    _previewing = false;
    refreshActions();
    Q_EMIT previewFinished();
}

} // namespace tpos
