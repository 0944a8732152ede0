#include "features/settings/presentation/printer_settings_preview_page.h"

#include "core/errors/app_exception.h"
#include "core/utils/detached_task.h"
#include "features/invoices/data/pos_invoice_local_repository.h"
#include "features/register/application/pos_bootstrap_controller.h"
#include "features/settings/presentation/connected_devices_page.h"
#include "features/settings/presentation/printer_format.h"
#include "features/settings/presentation/settings_parts.h"
#include "features/settings/presentation/settings_texts.h"
#include "shared/services/printing/printers/managed_printer_service.h"
#include "shared/services/printing/rendering/receipt_pdf_preview_service.h"
#include "shared/ui/router/page_guard.h"
#include "shared/ui/theme/app_theme.h"
#include "shared/ui/widgets/app_button.h"
#include "shared/ui/widgets/app_toast.h"
#include "shared/ui/widgets/overlay_host.h"
#include "shared/ui/widgets/pdf_preview_dialog.h"
#include "shared/ui/widgets/widget_language.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace tpos {

PrinterSettingsPreviewPage::PrinterSettingsPreviewPage(SettingsServices services, bool showBack,
                                                       QWidget* parent)
    : QWidget(parent), _s(std::move(services)), _showBack(showBack) {
    setObjectName(QStringLiteral("PrinterSettingsPreviewPage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    const SettingsTexts texts(this);
    _connected = new AppButton(
        texts.connectedPrinters(),
        [this] {
            const PageGuard guard(this);
            runDetached(QStringLiteral("printers.connected"), [this, guard]() -> QCoro::Task<> {
                if (guard) co_await openConnectedPrinters();
            });
        },
        AppButtonVariant::secondary, AppButtonSize::large, AppGlyph::printer, false, this);
    _connected->setObjectName(QStringLiteral("PrinterConnectedButton"));
    _preview = new AppButton(texts.previewReceiptPdf(), {}, AppButtonVariant::primary, AppButtonSize::large,
                             AppGlyph::document, false, this);
    _preview->setObjectName(QStringLiteral("PrinterPreviewButton"));
    buildSettings();
    refreshPreviewButton();
}

void PrinterSettingsPreviewPage::buildSettings() {
    if (_settings) {
        layout()->removeWidget(_settings);
        _settings->hide();
        _settings->deleteLater();
    }
    _settings = new PrinterSettingsPage(_s, _showBack, this);
    _settings->setProperty("settingsReloadKey", _reloadKey);
    layout()->addWidget(_settings);
    // The page's two buttons at the end of a bar under the printer sections.
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("PrinterPageBar"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 8, 8, 10);
    row->setSpacing(10);
    row->addStretch(1);
    row->addWidget(_connected);
    row->addWidget(_preview);
    _settings->setFooter(bar);
}

void PrinterSettingsPreviewPage::refreshPreviewButton() {
    const SettingsTexts texts(this);
    _preview->setText(_buildingPreview ? texts.buildingReceiptPreview() : texts.previewReceiptPdf());
    _preview->setBusy(_buildingPreview);
    if (_buildingPreview) {
        _preview->setAction({});
    } else {
        _preview->setAction([this] {
            const PageGuard guard(this);
            runDetached(QStringLiteral("printers.preview"), [this, guard]() -> QCoro::Task<> {
                if (guard) co_await openPreview();
            });
        });
    }
}

void PrinterSettingsPreviewPage::showMessage(const QString& text, bool error) {
    AppToast::show(this, text, error ? ToastKind::failure : ToastKind::success);
}

QCoro::Task<> PrinterSettingsPreviewPage::openConnectedPrinters() {
    const PageGuard guard(this);
    auto* panel = new OverlayPanel(OverlayPanel::Kind::fullScreen, this);
    panel->setObjectName(QStringLiteral("ConnectedDevicesPanel"));
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* page = new ConnectedDevicesPage(_s.context, _s.printers, panel);
    layout->addWidget(page);
    connect(page, &ConnectedDevicesPage::closed, panel, [panel] { panel->finish(QVariant(true)); });
    co_await presentOverlay(panel);
    if (!guard) co_return;
    // A new settings page state: the saved printers and the queue are read again.
    ++_reloadKey;
    buildSettings();
}

QCoro::Task<std::optional<PosPrinter>>
PrinterSettingsPreviewPage::choosePrinter(std::vector<PosPrinter> printers, Json store) {
    const SettingsTexts texts(this);
    auto* sheet = new BottomSheet(this);
    sheet->setObjectName(QStringLiteral("PreviewPrinterChooser"));
    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(20, 12, 20, 20);
    layout->setSpacing(10);
    auto* handle = new QFrame(sheet);
    handle->setFixedSize(44, 5);
    AppTheme::setSurface(handle, AppTheme::Surface::sheetHandle);
    layout->addWidget(handle, 0, Qt::AlignHCenter);
    auto* title = new QLabel(texts.choosePreviewPrinter(), sheet);
    AppTheme::setTextRole(title, AppTheme::TextRole::title);
    layout->addWidget(title);
    layout->addWidget(SettingsParts::secondaryText(texts.previewUsesSavedSettings(), sheet));
    for (int index = 0; index < static_cast<int>(printers.size()); ++index) {
        const PosPrinter& printer = printers[static_cast<std::size_t>(index)];
        auto* card = new QPushButton(sheet);
        card->setObjectName(QStringLiteral("PreviewPrinterCard"));
        card->setProperty("printerId", printer.id());
        card->setMinimumHeight(64);
        AppTheme::setSurface(card, AppTheme::Surface::choice);
        auto* row = new QHBoxLayout(card);
        row->setContentsMargins(14, 8, 14, 8);
        QLabel* icon =
            SettingsParts::glyphLabel(AppGlyph::document, AppTheme::color(AppTheme::Tone::primary), 24, card);
        icon->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(icon);
        auto* words = new QVBoxLayout;
        QLabel* name = SettingsParts::startLabel(printer.name(), card);
        AppTheme::setWeight(name, AppTheme::Weight::heavy);
        name->setAttribute(Qt::WA_TransparentForMouseEvents);
        words->addWidget(name);
        QLabel* line = SettingsParts::secondaryText(
            PrinterFormat::paperWidthLabel(texts, printer) + QStringLiteral(" • ") +
                PrinterFormat::previewLanguageLabel(texts, printer, store),
            card);
        line->setObjectName(QStringLiteral("PreviewPrinterLine"));
        line->setAttribute(Qt::WA_TransparentForMouseEvents);
        words->addWidget(line);
        row->addLayout(words, 1);
        QLabel* arrow =
            SettingsParts::glyphLabel(isRightToLeft() ? AppGlyph::chevronLeft : AppGlyph::chevronRight,
                                      AppTheme::color(AppTheme::Tone::secondary), 20, card);
        arrow->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(arrow);
        connect(card, &QPushButton::clicked, sheet, [sheet, index] { sheet->finish(QVariant(index)); });
        layout->addWidget(card);
    }
    const std::optional<int> chosen = co_await presentOverlayAs<int>(sheet);
    if (!chosen || *chosen < 0 || *chosen >= static_cast<int>(printers.size())) co_return std::nullopt;
    co_return printers[static_cast<std::size_t>(*chosen)];
}

QCoro::Task<> PrinterSettingsPreviewPage::openPreview() {
    if (_buildingPreview) co_return;
    const PageGuard guard(this);
    const SettingsTexts texts(this);
    const std::optional<PosBootstrap> context = _s.context->current();
    if (!context) {
        showMessage(texts.waitForPosData());
        co_return;
    }
    _buildingPreview = true;
    refreshPreviewButton();
    const SettingsServices s = _s;
    try {
        auto reading = s.printers->availablePrinters(context->printers);
        const std::vector<PosPrinter> printers = co_await std::move(reading);
        if (!guard) co_return;
        std::optional<PosPrinter> printer;
        if (printers.empty()) {
            showMessage(texts.addPrinterBeforePreview());
        } else {
            std::vector<PosPrinter> candidates;
            for (const PosPrinter& candidate : printers)
                if (candidate.customerDefault() || !candidate.isKitchenPrinter())
                    candidates.push_back(candidate);
            if (candidates.empty()) candidates = printers;
            if (candidates.size() == 1) {
                printer = candidates.front();
            } else {
                auto choosing = choosePrinter(candidates, context->store);
                printer = co_await std::move(choosing);
                if (!guard) co_return;
            }
        }
        if (printer) {
            auto loading = s.invoices->all();
            std::vector<PosInvoice> invoices = co_await std::move(loading);
            if (!guard) co_return;
            std::stable_sort(invoices.begin(), invoices.end(), [](const PosInvoice& a, const PosInvoice& b) {
                return a.createdAt < b.createdAt;
            });
            ReceiptPdfPreviewService::ReceiptPreview preview;
            if (!invoices.empty())
                preview.invoice =
                    PrintableInvoice(invoices.back().toJson(), invoices.back().displayOrderNumber());
            preview.printer = *printer;
            const auto firstOf = [](const std::optional<QString>& a,
                                    const std::optional<QString>& b) -> std::optional<QString> {
                if (a && !a->trimmed().isEmpty()) return a;
                return b;
            };
            preview.registerName = firstOf(context->posRegister.name, context->posRegister.code);
            preview.store = context->store;
            preview.user = context->user;
            const ReceiptPdfPreviewService service;
            auto building = service.buildPdf(preview);
            const QByteArray pdf = co_await std::move(building);
            if (!guard) co_return;
            auto showing = showPdfPreview(this, pdf, texts.pdfReceiptPreviewTitle(printer->name()),
                                          QStringLiteral("tarvelo-receipt-preview.pdf"));
            co_await std::move(showing);
            if (!guard) co_return;
        }
    } catch (const std::exception& error) {
        if (!guard) co_return;
        showMessage(texts.receiptPreviewFailed() + errorDisplayText(error, WidgetLanguage::of(this)), true);
    }
    _buildingPreview = false;
    refreshPreviewButton();
}

} // namespace tpos
