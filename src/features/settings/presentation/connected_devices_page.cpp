#include "features/settings/presentation/connected_devices_page.h"

#include "core/errors/app_exception.h"
#include "core/localization/app_localizations.h"
#include "core/utils/detached_task.h"
#include "features/register/application/pos_bootstrap_controller.h"
#include "features/settings/presentation/settings_parts.h"
#include "features/settings/presentation/settings_texts.h"
#include "shared/services/printing/printers/managed_printer_service.h"
#include "shared/ui/router/page_guard.h"
#include "shared/ui/theme/app_theme.h"
#include "shared/ui/widgets/app_confirm_dialog.h"
#include "shared/ui/widgets/app_loading.h"
#include "shared/ui/widgets/app_toast.h"
#include "shared/ui/widgets/page_parts.h"
#include "shared/ui/widgets/widget_language.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace tpos {

ConnectedDevicesPage::ConnectedDevicesPage(std::shared_ptr<PosBootstrapController> context,
                                           std::shared_ptr<ManagedPrinterService> printers, QWidget* parent)
    : QWidget(parent), _context(std::move(context)), _service(std::move(printers)) {
    setObjectName(QStringLiteral("ConnectedDevicesPage"));
    AppTheme::setSurface(this, AppTheme::Surface::page);
    const SettingsTexts texts(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // The page's own bar: the close icon at the leading edge, then the title.
    auto* bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("ConnectedDevicesBar"));
    bar->setFixedHeight(58);
    AppTheme::setSurface(bar, AppTheme::Surface::bar);
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(8, 0, 16, 0);
    QToolButton* close = SettingsParts::iconButton(QStringLiteral("ConnectedDevicesClose"),
                                                   WidgetLanguage::texts(this).close(), bar);
    close->setIcon(AppIcons::glyph(AppGlyph::close, AppTheme::color(AppTheme::Tone::onSurface)));
    connect(close, &QToolButton::clicked, this, &ConnectedDevicesPage::closed);
    barRow->addWidget(close);
    auto* title = new QLabel(texts.connectedPrinters(), bar);
    AppTheme::setTextRole(title, AppTheme::TextRole::title);
    barRow->addWidget(title, 1);
    layout->addWidget(bar);

    QVBoxLayout* outerColumn = nullptr;
    QScrollArea* scroll = PageParts::scrollingColumn(this, &outerColumn, 16, 0);
    // At most 1120 wide, centred.
    auto* centre = new QHBoxLayout;
    outerColumn->addLayout(centre);
    auto* content = new QWidget(scroll->widget());
    content->setMaximumWidth(1120);
    _column = new QVBoxLayout(content);
    _column->setContentsMargins(0, 0, 0, 0);
    centre->addWidget(content, 1);
    layout->addWidget(scroll, 1);

    if (_context) connect(_context.get(), &StateNotifierBase::changed, this, &ConnectedDevicesPage::rebuild);
    rebuild();
}

void ConnectedDevicesPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int columns = width() >= twoColumnsFrom ? 2 : 1;
    if (columns != _columns) QTimer::singleShot(0, this, &ConnectedDevicesPage::rebuild);
}

void ConnectedDevicesPage::rebuild() {
    PageParts::clear(_column);
    const SettingsTexts texts(this);
    const PosBootstrapState state = _context->state();
    if (!state.hasValue()) {
        if (state.hasError()) {
            auto* error = new QLabel(state.errorMessage(), this);
            error->setAlignment(Qt::AlignCenter);
            _column->addWidget(error, 1);
        } else {
            _column->addWidget(new AppLoading({}, this), 1);
        }
        return;
    }
    if (!_started) {
        _started = true;
        const PageGuard guard(this);
        runDetached(QStringLiteral("connected_devices.reload"), [this, guard]() -> QCoro::Task<> {
            if (guard) co_await reloadPrinters();
        });
    }
    QFrame* card = SettingsParts::surface(this, QStringLiteral("ConnectedPrintersCard"));
    auto* layout = static_cast<QVBoxLayout*>(card->layout());
    layout->addWidget(SettingsParts::titleRow(AppGlyph::printer, texts.printersLinkedToDevice(),
                                              texts.printersLinkedNote(), card));
    if (_error) {
        auto* error = new QLabel(*_error, card);
        error->setWordWrap(true);
        AppTheme::setTone(error, AppTheme::Tone::error);
        layout->addWidget(error);
    } else if (!_printers) {
        layout->addWidget(new AppLoading({}, card));
    } else if (_printers->empty()) {
        auto* empty = new QHBoxLayout;
        empty->addWidget(
            SettingsParts::glyphLabel(AppGlyph::printer, AppTheme::color(AppTheme::Tone::muted), 28, card));
        QLabel* text = SettingsParts::secondaryText(texts.noConnectedPrinters(), card);
        text->setObjectName(QStringLiteral("ConnectedPrintersEmpty"));
        empty->addWidget(text, 1);
        layout->addLayout(empty);
    } else {
        _columns = width() >= twoColumnsFrom ? 2 : 1;
        auto* grid = new QGridLayout;
        grid->setSpacing(12);
        int index = 0;
        for (const PosPrinter& printer : *_printers) {
            QFrame* item = printerCard(texts, printer, card);
            grid->addWidget(item, index / _columns, index % _columns);
            ++index;
        }
        layout->addLayout(grid);
    }
    _column->addWidget(card);
    _column->addStretch(1);
}

// A printer linked to this device: its kind's mark, its name and connection, and the button that
// removes it from this device.
QFrame* ConnectedDevicesPage::printerCard(const SettingsTexts& texts, const PosPrinter& printer,
                                          QWidget* card) {
    QFrame* item = SettingsParts::surface(card, QStringLiteral("ConnectedPrinterCard"));
    item->setProperty("printerId", printer.id());
    auto* row = new QHBoxLayout;
    const QString type = printer.printerType().value_or(QString());
    const AppGlyph glyph = type == QLatin1String("usb")         ? AppGlyph::printer
                           : type == QLatin1String("bluetooth") ? AppGlyph::handheld
                                                                : AppGlyph::globe;
    row->addWidget(SettingsParts::glyphLabel(glyph, AppTheme::color(AppTheme::Tone::primary), 26, item), 0,
                   Qt::AlignTop);
    auto* words = new QVBoxLayout;
    QLabel* name = SettingsParts::startLabel(printer.name(), item);
    AppTheme::setWeight(name, AppTheme::Weight::heavy);
    words->addWidget(name);
    const QString uri = printer.connectionUri().value_or(QString()).trimmed();
    QLabel* connection = uri.isEmpty() ? SettingsParts::secondaryText(texts.noConnectionDetails(), item)
                                       : SettingsParts::leftToRightText(uri, item);
    connection->setObjectName(QStringLiteral("ConnectedPrinterConnection"));
    connection->setWordWrap(true);
    connection->setMaximumHeight(connection->fontMetrics().lineSpacing() * 2 + 4);
    words->addWidget(connection);
    row->addLayout(words, 1);
    QToolButton* remove = SettingsParts::iconButton(QStringLiteral("ConnectedPrinterRemove"),
                                                    texts.removeFromThisDevice(), item);
    remove->setIcon(AppIcons::glyph(AppGlyph::close, AppTheme::color(AppTheme::Tone::error)));
    const PageGuard guard(this);
    connect(remove, &QToolButton::clicked, this, [this, guard, printer] {
        runDetached(QStringLiteral("connected_devices.remove"), [this, guard, printer]() -> QCoro::Task<> {
            if (guard) co_await removePrinter(printer);
        });
    });
    row->addWidget(remove, 0, Qt::AlignTop);
    static_cast<QVBoxLayout*>(item->layout())->addLayout(row);
    return item;
}

QCoro::Task<> ConnectedDevicesPage::reloadPrinters() {
    const PageGuard guard(this);
    const std::optional<PosBootstrap> context = _context->current();
    const Json printers = context ? context->printers : Json::array();
    std::shared_ptr<ManagedPrinterService> service = _service;
    _printers.reset();
    _error.reset();
    rebuild();
    std::optional<std::vector<PosPrinter>> list;
    std::optional<QString> failure;
    try {
        auto reading = service->availablePrinters(printers);
        list = co_await std::move(reading);
    } catch (const std::exception& error) {
        failure = errorDisplayText(error, WidgetLanguage::of(this));
    }
    if (!guard) co_return;
    _printers = list;
    _error = failure;
    rebuild();
}

QCoro::Task<> ConnectedDevicesPage::removePrinter(PosPrinter printer) {
    const SettingsTexts texts(this);
    SettingsParts::PrinterRemoval removal;
    removal.title = texts.removePrinterTitle();
    removal.question = texts.removePrinterQuestion(printer.name());
    removal.confirmLabel = texts.removePrinter();
    removal.remove = [service = _service, printer] { return service->removePrinterFromDevice(printer); };
    removal.refresh = [this] { return reloadPrinters(); };
    removal.done = texts.printerRemovedHere();
    co_await SettingsParts::confirmAndRemovePrinter(this, std::move(removal));
}

} // namespace tpos
