#include "features/invoices/presentation/receipt_page.h"

#include "core/errors/app_exception.h"
#include "core/localization/app_localizations.h"
#include "core/utils/detached_task.h"
#include "features/invoices/application/pos_invoice_controller.h"
#include "features/invoices/application/receipt_card_content.h"
#include "features/invoices/presentation/invoice_pdf.h"
#include "features/invoices/presentation/invoice_preview.h"
#include "features/invoices/presentation/invoice_texts.h"
#include "features/register/application/pos_bootstrap_controller.h"
#include "shared/services/printing/printers/printer_service.h"
#include "shared/ui/router/page_guard.h"
#include "shared/ui/theme/app_theme.h"
#include "shared/ui/widgets/app_badge.h"
#include "shared/ui/widgets/app_icons.h"
#include "shared/ui/widgets/app_loading.h"
#include "shared/ui/widgets/app_spinner.h"
#include "shared/ui/widgets/app_toast.h"
#include "shared/ui/widgets/pdf_preview_dialog.h"
#include "shared/ui/widgets/pos_scaffold.h"
#include "shared/ui/widgets/pos_topbar.h"
#include "shared/ui/widgets/widget_language.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QScroller>
#include <QToolButton>
#include <QVBoxLayout>

namespace tpos {

namespace {

// The badge tells the invoice's own synchronisation state.
SyncStatusBadge* syncBadge(SyncStatus status, const QString& languageCode) {
    const AppLocalizations shared(languageCode);
    switch (status) {
    case SyncStatus::synced:
        return new SyncStatusBadge(shared.t(QStringLiteral("invoiceSynced")), SyncStatusTone::synced);
    case SyncStatus::syncing:
        return new SyncStatusBadge(InvoiceTexts(languageCode).invoiceSyncing(), SyncStatusTone::syncing);
    case SyncStatus::failed:
        return new SyncStatusBadge(shared.t(QStringLiteral("syncFailed")), SyncStatusTone::failed);
    case SyncStatus::conflict:
        return new SyncStatusBadge(shared.t(QStringLiteral("syncConflict")), SyncStatusTone::failed);
    case SyncStatus::pending:
    case SyncStatus::blocked: break;
    }
    return new SyncStatusBadge(shared.t(QStringLiteral("invoiceSavedOffline")), SyncStatusTone::offline);
}

} // namespace

ReceiptPage::ReceiptPage(Services services, QWidget* parent) : QWidget(parent), _s(std::move(services)) {
    setObjectName(QStringLiteral("ReceiptPage"));
    const InvoiceTexts texts = InvoiceTexts(parent);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    _pdfAction = new QWidget(this);
    auto* actionRow = new QHBoxLayout(_pdfAction);
    actionRow->setContentsMargins(0, 0, 0, 0);
    auto* button = new QToolButton(_pdfAction);
    button->setObjectName(QStringLiteral("ReceiptPdfButton"));
    button->setIcon(AppIcons::glyph(AppGlyph::document, AppTheme::color(AppTheme::Tone::primary)));
    button->setIconSize(QSize(24, 24));
    button->setMinimumSize(44, 44);
    button->setToolTip(texts.receiptPdfPreview());
    AppTheme::setShape(button, AppTheme::Shape::flatButton);
    connect(button, &QToolButton::clicked, this,
            [this] { runDetached(QStringLiteral("receipt.pdf"), [this] { return openPdf(); }); });
    _pdfButton = button;
    _pdfSpinner = new AppSpinner(20, AppTheme::color(AppTheme::Tone::primary), _pdfAction);
    _pdfSpinner->setObjectName(QStringLiteral("ReceiptPdfBusy"));
    _pdfSpinner->hide();
    actionRow->addWidget(button);
    actionRow->addWidget(_pdfSpinner);

    // Not the shared scrolling column: every rebuild puts a new canvas in (see rebuild()).
    _scroll = new QScrollArea(this);
    _scroll->setObjectName(QStringLiteral("ReceiptScroll"));
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setWidgetResizable(true);
    AppTheme::setSurface(_scroll, AppTheme::Surface::transparent);
    QScroller::grabGesture(_scroll->viewport(), QScroller::LeftMouseButtonGesture);

    auto* topbar = new PosTopbar(texts.receiptPageTitle(), {_pdfAction}, true, {}, this);
    layout->addWidget(new PosScaffold(_scroll, topbar, {.hideSidebar = true, .fullBleed = true}, this));
    connect(_s.invoices.get(), &StateNotifierBase::changed, this, &ReceiptPage::rebuild);
    connect(_s.context.get(), &StateNotifierBase::changed, this, &ReceiptPage::rebuild);
    rebuild();
}

std::optional<PosInvoice> ReceiptPage::invoice() const {
    const PosInvoiceState& state = _s.invoices->state();
    if (!state.hasValue()) return std::nullopt;
    return *state.value();
}

void ReceiptPage::rebuild() {
    const QString language = InvoiceTexts(this).languageCode();
    const std::optional<PosInvoice> shown = invoice();
    _pdfAction->setVisible(shown.has_value());
    // Under the page from the start, so the card reads the page's language.
    auto* canvas = new QWidget(this);
    canvas->setObjectName(QStringLiteral("ReceiptCanvas"));
    auto* column = new QVBoxLayout(canvas);
    column->setContentsMargins(16, 16, 16, 24);
    if (!shown) {
        column->addWidget(new AppLoading({}, canvas), 1);
    } else {
        const std::optional<PosBootstrap> context = _s.context->current();
        const Json store = context ? context->store : Json::object();
        const ReceiptCardContent content = ReceiptCardContent::of(*shown, store, language);
        auto* row = new QHBoxLayout;
        row->addStretch(1);
        auto* card = new InvoicePreview(content, syncBadge(shown->syncStatus, language), canvas);
        card->setMaximumWidth(maxCardWidth);
        _card = card;
        if (content.showLogo && content.logoUrl && !content.logoUrl->trimmed().isEmpty() && _s.logo) {
            const QString url = content.logoUrl->trimmed();
            runDetached(QStringLiteral("receipt.logo"), [this, url] { return loadLogo(url); });
        }
        card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        row->addWidget(card, 100);
        row->addStretch(1);
        column->addLayout(row);
        column->addStretch(1);
    }
    if (QWidget* old = _scroll->takeWidget()) old->deleteLater();
    _scroll->setWidget(canvas);
}

QCoro::Task<> ReceiptPage::loadLogo(QString url) {
    QPointer<InvoicePreview> card = _card;
    auto loading = _s.logo(url);
    const std::optional<QByteArray> bytes = co_await std::move(loading);
    // The card may have been redrawn meanwhile; a logo that cannot be read keeps the storefront mark.
    if (card && bytes) card->setLogo(QImage::fromData(*bytes));
}

void ReceiptPage::setPdfBusy(bool busy) {
    _pdfBusy = busy;
    _pdfButton->setVisible(!busy);
    _pdfSpinner->setVisible(busy);
}

QCoro::Task<> ReceiptPage::openPdf() {
    if (_pdfBusy) co_return;
    const std::optional<PosInvoice> shown = invoice();
    if (!shown) co_return;
    setPdfBusy(true);
    const PageGuard guard(this);
    const InvoiceTexts texts = InvoiceTexts(this);
    std::optional<QString> failure;
    try {
        auto making = InvoicePdf::build({_s.context, _s.printers}, *shown);
        const std::optional<QByteArray> pdf = co_await std::move(making);
        if (!guard) co_return; // the page went meanwhile: nothing more happens
        if (pdf) {
            const QString title = texts.receiptPdfTitle() + InvoicePdf::numberOf(*shown);
            auto showing = showPdfPreview(this, *pdf, title, InvoicePdf::fileNameOf(*shown));
            co_await std::move(showing);
        }
    } catch (const std::exception& error) {
        failure = errorDisplayText(error, WidgetLanguage::of(this));
    }
    if (!guard) co_return;
    if (failure) AppToast::show(this, texts.pdfGenerationError() + *failure, ToastKind::failure);
    setPdfBusy(false);
}

} // namespace tpos
