#include "features/settings/presentation/printer_settings_page.h"

#include "core/errors/app_exception.h"
#include "core/localization/app_localizations.h"
#include "core/utils/detached_task.h"
#include "features/register/application/pos_bootstrap_controller.h"
#include "features/settings/presentation/print_queue_list.h"
#include "features/settings/presentation/printer_dialog.h"
#include "features/settings/presentation/printer_format.h"
#include "features/settings/presentation/settings_parts.h"
#include "features/settings/presentation/settings_texts.h"
#include "shared/services/printing/discovery/printer_auto_discovery_service.h"
#include "shared/services/printing/printers/managed_printer_service.h"
#include "shared/services/printing/runs/print_queue_worker.h"
#include "shared/services/printing/runs/print_run.h"
#include "shared/ui/router/page_guard.h"
#include "shared/ui/theme/app_theme.h"
#include "shared/ui/widgets/app_badge.h"
#include "shared/ui/widgets/app_button.h"
#include "shared/ui/widgets/app_confirm_dialog.h"
#include "shared/ui/widgets/app_error.h"
#include "shared/ui/widgets/app_icons.h"
#include "shared/ui/widgets/app_loading.h"
#include "shared/ui/widgets/app_spinner.h"
#include "shared/ui/widgets/app_toast.h"
#include "shared/ui/widgets/page_parts.h"
#include "shared/ui/widgets/pos_scaffold.h"
#include "shared/ui/widgets/print_job_texts.h"
#include "shared/ui/widgets/widget_language.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QScroller>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace tpos {

namespace {

constexpr int printerCardWidth = 370;
constexpr int printerCardGap = 12;

QString printerSettingsSource(const PosPrinter& printer) {
    const Json& settings = printer.settings();
    if (!settings.is_object() || !settings.contains("source") || !settings.at("source").is_string())
        return {};
    return QString::fromStdString(settings.at("source").get<std::string>());
}

} // namespace

PrinterSettingsPage::PrinterSettingsPage(SettingsServices services, bool showBack, QWidget* parent)
    : QWidget(parent), _s(std::move(services)) {
    _frame = SettingsParts::scrollingPage(this, WidgetLanguage::texts(this).t(QStringLiteral("printers")),
                                          showBack);
    if (_s.context)
        connect(_s.context.get(), &StateNotifierBase::changed, this, &PrinterSettingsPage::rebuild);
    if (_s.autoDiscovery)
        connect(_s.autoDiscovery.get(), &PrinterAutoDiscoveryService::networkCandidateFound, this,
                &PrinterSettingsPage::rebuild);
    start(QStringLiteral("settings.reload_jobs"), [this] { return reloadJobs(); });
    rebuild();
}

void PrinterSettingsPage::setFooter(QWidget* footer) {
    footer->setParent(_frame.body);
    static_cast<QVBoxLayout*>(_frame.body->layout())->addWidget(footer);
}

void PrinterSettingsPage::start(const QString& what, std::function<QCoro::Task<>()> operation) {
    const PageGuard guard(this);
    runDetached(what, [guard, operation = std::move(operation)]() -> QCoro::Task<> {
        if (!guard) co_return;
        co_await operation();
    });
}

Json PrinterSettingsPage::contextPrinters() const {
    const std::optional<PosBootstrap> context = _s.context ? _s.context->current() : std::nullopt;
    return context ? context->printers : Json::array();
}

void PrinterSettingsPage::rebuild() {
    const int scrolled = _frame.scroll->verticalScrollBar()->value();
    PageParts::clear(_frame.column);
    QWidget* canvas = _frame.scroll->widget();
    const PosBootstrapState state = _s.context ? _s.context->state() : PosBootstrapState::loading();
    if (!state.hasValue() && state.hasError()) {
        _frame.column->addWidget(
            new AppError(errorDisplayText(std::runtime_error(state.errorMessage().toStdString())), {},
                         canvas),
            1);
        return;
    }
    if (!state.hasValue()) {
        _frame.column->addWidget(new AppLoading({}, canvas), 1);
        return;
    }
    if (!_printersStarted) {
        _printersStarted = true;
        start(QStringLiteral("settings.reload_printers"), [this] { return reloadPrinters(); });
    }
    _frame.column->addWidget(buildHeader());
    if (QWidget* candidate = buildNetworkCandidate()) _frame.column->addWidget(candidate);
    _frame.column->addWidget(buildDiscovery());
    _frame.column->addWidget(buildConfigured());
    _frame.column->addWidget(buildQueue());
    _frame.column->addStretch(1);
    QTimer::singleShot(0, _frame.scroll, [scroll = QPointer<QScrollArea>(_frame.scroll), scrolled] {
        if (scroll) scroll->verticalScrollBar()->setValue(scrolled);
    });
}

void PrinterSettingsPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (_printers && !_printers->empty() && event->oldSize().width() != event->size().width())
        QTimer::singleShot(0, this, &PrinterSettingsPage::rebuild);
}

QWidget* PrinterSettingsPage::buildHeader() {
    const SettingsTexts texts(this);
    QFrame* panel = SettingsParts::surface(_frame.scroll->widget(), QStringLiteral("PrinterSetupHeader"));
    auto* layout = static_cast<QVBoxLayout*>(panel->layout());
    auto* row = new QHBoxLayout;
    row->setSpacing(14);
    row->addWidget(
        SettingsParts::glyphLabel(AppGlyph::printer, AppTheme::color(AppTheme::Tone::primary), 44, panel), 0,
        Qt::AlignTop);
    auto* words = new QVBoxLayout;
    auto* title = new QLabel(texts.posPrinterSetup(), panel);
    AppTheme::setTextRole(title, AppTheme::TextRole::sheetTitle);
    words->addWidget(title);
    QStringList labels;
    for (const QString& kind : PrinterFormat::offeredKinds())
        labels << PrinterFormat::typeLabel(kind);
    QLabel* line = SettingsParts::secondaryText(texts.availablePrinterConnections(labels), panel);
    line->setObjectName(QStringLiteral("PrinterSetupConnections"));
    words->addWidget(line);
    row->addLayout(words, 1);
    layout->addLayout(row);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    auto* discover =
        new AppButton(_scanning ? texts.searchingPrinters() : texts.discoverPrinters(), {},
                      AppButtonVariant::outline, AppButtonSize::medium, AppGlyph::search, false, panel);
    discover->setObjectName(QStringLiteral("PrinterDiscover"));
    if (!_scanning)
        discover->setAction([this] { start(QStringLiteral("settings.scan"), [this] { return scan(); }); });
    buttons->addWidget(discover);
    auto* add = new AppButton(
        texts.addPrinterManually(),
        [this] {
            start(QStringLiteral("settings.add_printer"),
                  [this] { return addPrinter(std::nullopt, std::nullopt); });
        },
        AppButtonVariant::primary, AppButtonSize::medium, AppGlyph::printer, false, panel);
    add->setObjectName(QStringLiteral("PrinterAddManually"));
    buttons->addWidget(add);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    return panel;
}

QWidget* PrinterSettingsPage::buildNetworkCandidate() {
    // Offered only while this register has no printer of its own, as the discovery adopts it only then.
    if (!_s.autoDiscovery || !_s.autoDiscovery->networkCandidate() || _hasLocalPrinters) return nullptr;
    const DiscoveredPrinter& candidate = *_s.autoDiscovery->networkCandidate();
    const SettingsTexts texts(this);
    QFrame* panel =
        SettingsParts::surface(_frame.scroll->widget(), QStringLiteral("NetworkPrinterCandidate"));
    AppTheme::setSurface(panel, AppTheme::Surface::pendingPanel);
    auto* layout = static_cast<QVBoxLayout*>(panel->layout());
    layout->addWidget(SettingsParts::titleRow(AppGlyph::warning, texts.networkPrinterFound(), {}, panel,
                                              AppTheme::color(AppTheme::Tone::warning)));
    const QString address = QChar(0x2066) + candidate.connectionUri + QChar(0x2069);
    QLabel* text = SettingsParts::secondaryText(texts.networkPrinterFoundText(address), panel);
    text->setObjectName(QStringLiteral("NetworkPrinterCandidateText"));
    layout->addWidget(text);
    auto* buttons = new QHBoxLayout;
    auto* use = new AppButton(
        texts.useAsReceiptPrinter(),
        [this] {
            start(QStringLiteral("settings.confirm_network_printer"),
                  [this] { return confirmNetworkPrinter(true); });
        },
        AppButtonVariant::primary, AppButtonSize::medium, AppGlyph::check, false, panel);
    use->setObjectName(QStringLiteral("NetworkPrinterUse"));
    auto* decline = new AppButton(
        texts.notOurPrinter(),
        [this] {
            start(QStringLiteral("settings.decline_network_printer"),
                  [this] { return confirmNetworkPrinter(false); });
        },
        AppButtonVariant::outline, AppButtonSize::medium, AppGlyph::close, false, panel);
    decline->setObjectName(QStringLiteral("NetworkPrinterDecline"));
    buttons->addWidget(use);
    buttons->addWidget(decline);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    return panel;
}

QCoro::Task<> PrinterSettingsPage::confirmNetworkPrinter(bool useIt) {
    if (!_s.autoDiscovery) co_return;
    const PageGuard guard(this);
    const SettingsTexts texts(this);
    if (!useIt) {
        _s.autoDiscovery->declineNetworkCandidate();
        rebuild();
        co_return;
    }
    std::shared_ptr<PrinterAutoDiscoveryService> discovery = _s.autoDiscovery;
    bool adopted = false;
    std::optional<QString> failure;
    try {
        auto confirming = discovery->confirmNetworkCandidate();
        adopted = co_await std::move(confirming);
    } catch (const std::exception& error) {
        failure = texts.printerChangeFailure(error, texts.unableToSavePrinter());
    }
    if (!guard) co_return;
    if (failure) {
        // The offer stays on the page for someone who may set printers up.
        rebuild();
        AppToast::show(this, *failure, ToastKind::failure);
        co_return;
    }
    if (adopted) AppToast::show(this, texts.networkPrinterAdopted(), ToastKind::success);
    co_await reloadPrinters();
}

QWidget* PrinterSettingsPage::buildDiscovery() {
    const SettingsTexts texts(this);
    QFrame* panel = SettingsParts::surface(_frame.scroll->widget(), QStringLiteral("PrinterDiscovery"));
    auto* layout = static_cast<QVBoxLayout*>(panel->layout());
    layout->addWidget(SettingsParts::titleRow(AppGlyph::search, texts.discoveredDevices(),
                                              texts.discoveredDevicesSubtitle(), panel));
    if (_scanning) {
        auto* bar = new QProgressBar(panel);
        bar->setObjectName(QStringLiteral("PrinterScanProgress"));
        bar->setRange(0, 1000);
        bar->setTextVisible(false);
        bar->setValue(static_cast<int>(std::lround(std::clamp(_scanProgress, 0.0, 1.0) * 1000)));
        layout->addWidget(bar);
        auto* line = SettingsParts::secondaryText(
            texts.scanningPercent(static_cast<int>(std::lround(_scanProgress * 100))), panel);
        line->setObjectName(QStringLiteral("PrinterScanPercent"));
        layout->addWidget(line);
    }
    if (_scanError) {
        auto* error = new AppError(*_scanError, {}, panel);
        error->setObjectName(QStringLiteral("PrinterScanError"));
        layout->addWidget(error);
    }
    if (!_scanning && _discovered.empty()) {
        auto* empty = new QHBoxLayout;
        QLabel* text = SettingsParts::secondaryText(texts.noPrintersFound(), panel);
        text->setObjectName(QStringLiteral("PrinterDiscoveryEmpty"));
        empty->addWidget(text, 1);
        auto* search = new AppButton(
            texts.startPrinterSearch(),
            [this] { start(QStringLiteral("settings.scan"), [this] { return scan(); }); },
            AppButtonVariant::outline, AppButtonSize::small, AppGlyph::search, false, panel);
        search->setObjectName(QStringLiteral("PrinterStartSearch"));
        empty->addWidget(search);
        layout->addLayout(empty);
    }
    for (const DiscoveredPrinter& printer : _discovered) {
        auto* row = new QHBoxLayout;
        row->setSpacing(12);
        const AppGlyph glyph = printer.isNetwork() ? AppGlyph::globe
                               : printer.isUsb()   ? AppGlyph::printer
                                                   : AppGlyph::handheld;
        row->addWidget(SettingsParts::glyphLabel(glyph, AppTheme::color(AppTheme::Tone::primary), 24, panel));
        auto* words = new QVBoxLayout;
        QLabel* name = SettingsParts::startLabel(texts.discoveredPrinterName(printer), panel);
        AppTheme::setWeight(name, AppTheme::Weight::bold);
        words->addWidget(name);
        words->addWidget(SettingsParts::leftToRightText(printer.connectionUri, panel));
        row->addLayout(words, 1);
        auto* add = new AppButton(
            texts.addDiscoveredPrinter(),
            [this, printer] {
                start(QStringLiteral("settings.add_printer"),
                      [this, printer] { return addPrinter(printer, std::nullopt); });
            },
            AppButtonVariant::primary, AppButtonSize::small, AppGlyph::printer, false, panel);
        add->setObjectName(QStringLiteral("DiscoveredPrinterAdd"));
        add->setProperty("connectionUri", printer.connectionUri);
        row->addWidget(add);
        layout->addLayout(row);
    }
    return panel;
}

QCoro::Task<> PrinterSettingsPage::scan() {
    if (_scanning) co_return;
    const PageGuard guard(this);
    const SettingsTexts texts(this);
    _scanning = true;
    _scanProgress = 0;
    _scanError.reset();
    _discovered.clear();
    rebuild();
    std::shared_ptr<PrinterDiscoveryService> discovery = _s.discovery;
    try {
        auto discovering = discovery->discoverAll([this, guard](double progress) {
            if (!guard) return;
            _scanProgress = progress;
            if (!_rebuildQueued) {
                _rebuildQueued = true;
                QTimer::singleShot(0, this, [this, guard] {
                    if (!guard) return;
                    _rebuildQueued = false;
                    rebuild();
                });
            }
        });
        std::vector<DiscoveredPrinter> found = co_await std::move(discovering);
        if (guard) _discovered = std::move(found);
    } catch (const std::exception& error) {
        if (guard)
            _scanError = texts.printerDiscoveryFailed() + errorDisplayText(error, WidgetLanguage::of(this));
    }
    if (!guard) co_return;
    _scanning = false;
    _scanProgress = 1;
    rebuild();
}

QWidget* PrinterSettingsPage::buildConfigured() {
    const SettingsTexts texts(this);
    QFrame* panel = SettingsParts::surface(_frame.scroll->widget(), QStringLiteral("SavedPrinters"));
    auto* layout = static_cast<QVBoxLayout*>(panel->layout());
    layout->addWidget(SettingsParts::titleRow(AppGlyph::printer, texts.savedPrinters(),
                                              texts.savedPrintersSubtitle(), panel));
    if (_printersError) {
        layout->addWidget(new AppError(*_printersError, {}, panel));
        return panel;
    }
    if (!_printers) {
        layout->addWidget(new AppLoading({}, panel));
        return panel;
    }
    if (_printers->empty()) {
        QLabel* empty = SettingsParts::secondaryText(texts.noSavedPrinters(), panel);
        empty->setObjectName(QStringLiteral("SavedPrintersEmpty"));
        layout->addWidget(empty);
        return panel;
    }
    auto* grid = new QGridLayout;
    grid->setSpacing(printerCardGap);
    const int available = std::min(_frame.scroll->viewport()->width(), PosScaffold::maxBodyWidth) - 16 - 36;
    const int columns = std::max(1, (available + printerCardGap) / (printerCardWidth + printerCardGap));
    // One star each for receipts and for the kitchen: on the printers that the print path chooses.
    PrinterRoles roles;
    if (const auto receipts = PrinterService::defaultPrinter(*_printers, QStringLiteral("customer")))
        roles.receipts = receipts->id();
    if (const auto kitchen = PrinterService::defaultPrinter(*_printers, QStringLiteral("kitchen")))
        roles.kitchen = kitchen->id();
    int index = 0;
    for (const PosPrinter& printer : *_printers) {
        grid->addWidget(buildPrinterCard(printer, roles, panel), index / columns, index % columns,
                        Qt::AlignTop);
        ++index;
    }
    grid->setColumnStretch(columns, 1);
    layout->addLayout(grid);
    return panel;
}

QWidget* PrinterSettingsPage::buildPrinterCard(const PosPrinter& printer, const PrinterRoles& roles,
                                               QWidget* parent) {
    const SettingsTexts texts(this);
    QFrame* card = SettingsParts::surface(parent, QStringLiteral("SavedPrinterCard"));
    card->setProperty("printerId", printer.id());
    card->setFixedWidth(printerCardWidth);
    auto* layout = static_cast<QVBoxLayout*>(card->layout());
    layout->setContentsMargins(14, 12, 14, 12);
    layout->setSpacing(8);
    // The name, with the printer's marks and its delete button at the end of its row; the two
    // wide buttons (test print, edit) share the bottom row, so every button keeps its full size.
    auto* header = new QHBoxLayout;
    header->setSpacing(2);
    QLabel* name = SettingsParts::startLabel(printer.name(), card);
    name->setObjectName(QStringLiteral("SavedPrinterName"));
    AppTheme::setTextRole(name, AppTheme::TextRole::titleSmall);
    header->addWidget(name, 1);
    layout->addLayout(header);
    const QString uri = printer.connectionUri().value_or(QString()).trimmed();
    QLabel* connection = uri.isEmpty() ? SettingsParts::secondaryText(texts.printerWithoutConnection(), card)
                                       : SettingsParts::leftToRightText(uri, card);
    connection->setObjectName(QStringLiteral("SavedPrinterConnection"));
    layout->addWidget(connection);
    addPrinterBadgeRows(printerBadges(texts, printer, roles), card, layout);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    auto* test = new AppButton(
        texts.printerTestPrint(),
        [this, printer] {
            start(QStringLiteral("settings.test_print"), [this, printer] { return testPrinter(printer); });
        },
        AppButtonVariant::primary, AppButtonSize::small, AppGlyph::printer, false, card);
    test->setObjectName(QStringLiteral("SavedPrinterTest"));
    actions->addWidget(test);
    auto* edit = new AppButton(
        texts.editPrinter(),
        [this, printer] {
            start(QStringLiteral("settings.edit_printer"),
                  [this, printer] { return addPrinter(std::nullopt, printer); });
        },
        AppButtonVariant::outline, AppButtonSize::small, card);
    edit->setObjectName(QStringLiteral("SavedPrinterEdit"));
    actions->addWidget(edit);
    const bool removable = printerSettingsSource(printer) == QLatin1String("local");
    if (removable) {
        QToolButton* remove =
            SettingsParts::iconButton(QStringLiteral("SavedPrinterDelete"), texts.deletePrinter(), card);
        remove->setIcon(AppIcons::glyph(AppGlyph::close, AppTheme::color(AppTheme::Tone::error)));
        connect(remove, &QToolButton::clicked, this, [this, printer] {
            start(QStringLiteral("settings.delete_printer"),
                  [this, printer] { return deletePrinter(printer); });
        });
        header->addWidget(remove);
    }
    // The two default marks stand before the delete button.
    const int marksAt = removable ? 1 : 0;
    header->insertWidget(header->count() - marksAt,
                         defaultPrinterButton(printer, QStringLiteral("SavedPrinterReceiptDefault"),
                                              texts.setDefaultReceiptPrinter(), AppGlyph::starFilled,
                                              AppGlyph::star, roles.receipts == printer.id(),
                                              QStringLiteral("customer"), card));
    header->insertWidget(header->count() - marksAt,
                         defaultPrinterButton(printer, QStringLiteral("SavedPrinterKitchenDefault"),
                                              texts.setDefaultKitchenPrinter(), AppGlyph::kitchen,
                                              AppGlyph::kitchen, roles.kitchen == printer.id(),
                                              QStringLiteral("kitchen"), card));
    actions->addStretch(1);
    layout->addLayout(actions);
    return card;
}

// What the card tells of a printer: its connection method, the roles it is the default for, the
// kitchen categories, the paper width, the languages and the font size.
QStringList PrinterSettingsPage::printerBadges(const SettingsTexts& texts, const PosPrinter& printer,
                                               const PrinterRoles& roles) const {
    const Json& settings = printer.settings();
    QStringList badges;
    badges << PrinterFormat::typeLabel(printer.printerType().value_or(QStringLiteral("network")));
    const bool receiptDefault = roles.receipts == printer.id();
    const bool kitchenDefault = roles.kitchen == printer.id();
    if (receiptDefault) badges << texts.customerReceipts();
    if (kitchenDefault) badges << texts.kitchenBadge();
    const std::optional<PosBootstrap> context = _s.context->current();
    if (kitchenDefault || !printer.categoryIds().empty() || !printer.stationIds().empty())
        badges << PrinterFormat::categorySummary(texts, context ? context->categories : QList<PosCategory>(),
                                                 printer);
    badges << PrinterFormat::paperWidthText(settings) + QStringLiteral(" mm");
    badges << PrinterFormat::printLanguageLabels(texts, printer, context ? context->store : Json::object(),
                                                 receiptDefault);
    badges << texts.fontPercent(static_cast<int>(std::lround(
        PrinterFormat::printFontScale(
            settings.is_object() && settings.contains("font_scale") ? settings.at("font_scale") : Json()) *
        100)));
    return badges;
}

// The badges in rows as wide as the card.
void PrinterSettingsPage::addPrinterBadgeRows(const QStringList& badges, QWidget* card, QVBoxLayout* layout) {
    QHBoxLayout* badgeRow = nullptr;
    int rowWidth = 0;
    for (const QString& text : badges) {
        auto* badge = new AppBadge(text, AppTheme::color(AppTheme::Tone::primary), std::nullopt, card);
        badge->setObjectName(QStringLiteral("SavedPrinterBadge"));
        const int width = badge->sizeHint().width() + 6;
        if (!badgeRow || rowWidth + width > printerCardWidth - 28) {
            if (badgeRow) badgeRow->addStretch(1);
            badgeRow = new QHBoxLayout;
            badgeRow->setSpacing(6);
            layout->addLayout(badgeRow);
            rowWidth = 0;
        }
        badgeRow->addWidget(badge);
        rowWidth += width;
    }
    if (badgeRow) badgeRow->addStretch(1);
}

// The mark that makes the printer the default for `role`; drawn in full, without a tap, on the
// default one.
QToolButton* PrinterSettingsPage::defaultPrinterButton(const PosPrinter& printer, const QString& objectName,
                                                       const QString& tooltip, AppGlyph on, AppGlyph off,
                                                       bool isDefault, const QString& role, QWidget* card) {
    QToolButton* button = SettingsParts::iconButton(objectName, tooltip, card);
    button->setCheckable(false);
    button->setEnabled(!isDefault);
    button->setProperty("isDefault", isDefault);
    const QPixmap mark =
        AppIcons::glyph(isDefault ? on : off,
                        AppTheme::color(isDefault ? AppTheme::Tone::warning : AppTheme::Tone::secondary))
            .pixmap(22, 22);
    QIcon icon;
    icon.addPixmap(mark, QIcon::Normal);
    icon.addPixmap(mark, QIcon::Disabled);
    button->setIcon(icon);
    button->setIconSize(QSize(22, 22));
    connect(button, &QToolButton::clicked, this, [this, printer, role] {
        start(QStringLiteral("settings.default_printer"),
              [this, printer, role] { return setDefaultPrinter(printer, role); });
    });
    return button;
}

QCoro::Task<> PrinterSettingsPage::reloadPrinters() {
    const PageGuard guard(this);
    std::shared_ptr<ManagedPrinterService> printers = _s.printers;
    const Json context = contextPrinters();
    std::optional<std::vector<PosPrinter>> list;
    std::optional<QString> failure;
    try {
        auto reading = printers->availablePrinters(context);
        list = co_await std::move(reading);
        auto readingLocal = printers->localPrinters();
        const std::vector<PosPrinter> local = co_await std::move(readingLocal);
        if (guard) _hasLocalPrinters = !local.empty();
    } catch (const std::exception& error) {
        failure = errorDisplayText(error, WidgetLanguage::of(this));
    }
    if (!guard) co_return;
    _printers = list;
    _printersError = failure;
    rebuild();
}

QCoro::Task<> PrinterSettingsPage::setDefaultPrinter(PosPrinter printer, QString role) {
    const PageGuard guard(this);
    const SettingsTexts texts(this);
    std::shared_ptr<ManagedPrinterService> printers = _s.printers;
    try {
        auto setting = printers->setDefaultPrinter(printer, role);
        co_await std::move(setting);
    } catch (const std::exception& error) {
        if (guard)
            AppToast::show(this, texts.printerChangeFailure(error, texts.unableToChangePrinter()),
                           ToastKind::failure);
        co_return;
    }
    if (!guard) co_return;
    co_await reloadPrinters();
    if (!guard) co_return;
    AppToast::show(this,
                   role == QLatin1String("kitchen") ? texts.defaultKitchenPrinterSelected()
                                                    : texts.defaultReceiptPrinterSelected(),
                   ToastKind::success);
}

QCoro::Task<> PrinterSettingsPage::deletePrinter(PosPrinter printer) {
    const SettingsTexts texts(this);
    SettingsParts::PrinterRemoval removal;
    removal.title = texts.deletePrinterTitle();
    removal.question = texts.deletePrinterQuestion(printer.name());
    removal.confirmLabel = texts.deletePrinter();
    removal.remove = [printers = _s.printers, id = printer.id()] { return printers->deleteLocalPrinter(id); };
    removal.refresh = [this] { return reloadPrinters(); };
    co_await SettingsParts::confirmAndRemovePrinter(this, std::move(removal));
}

QCoro::Task<> PrinterSettingsPage::testPrinter(PosPrinter printer) {
    const PageGuard guard(this);
    const SettingsTexts texts(this);
    std::shared_ptr<ManagedPrinterService> printers = _s.printers;
    std::shared_ptr<PrintQueueWorker> worker = _s.worker;
    std::optional<LocalPrintJob> outcome;
    QString failure;
    try {
        auto queueing = printers->enqueueTest(printer);
        const LocalPrintJob job = co_await std::move(queueing);
        // The page's own outcome, even when the worker was preparing a flush of its own.
        auto printing = worker->printJobNow(job.id);
        outcome = co_await std::move(printing);
        if (!outcome)
            throw AppException(QStringLiteral("Print job not found."), AppExceptionType::validation);
    } catch (const std::exception& error) {
        outcome.reset();
        failure = errorDisplayText(error, WidgetLanguage::of(this));
    }
    if (!guard) co_return;
    co_await reloadJobs();
    if (!guard) co_return;
    if (!outcome) {
        AppToast::show(this, texts.printingFailed() + failure, ToastKind::failure);
    } else if (outcome->status == LocalPrintJobStatus::completed) {
        AppToast::show(this, texts.testPagePrinted(), ToastKind::success);
    } else {
        const QString reason = PrintJobTexts(this).failure(*outcome);
        AppToast::show(
            this, reason.isEmpty() ? texts.testPageNotPrinted() : texts.testPageNotPrintedBecause(reason),
            ToastKind::failure);
    }
}

QCoro::Task<> PrinterSettingsPage::addPrinter(std::optional<DiscoveredPrinter> discovered,
                                              std::optional<PosPrinter> existing) {
    const PageGuard guard(this);
    const SettingsTexts texts(this);
    PrinterDialog::Input input;
    if (const std::optional<PosBootstrap> context = _s.context->current()) {
        input.categories = context->categories;
        input.store = context->store;
    }
    input.discovered = discovered;
    input.existing = existing;
    input.discovery = _s.discovery;
    auto asking = showPrinterDialog(this, std::move(input));
    const std::optional<PrinterFormat::PrinterDraft> draft = co_await std::move(asking);
    if (!draft || !guard) co_return;
    std::shared_ptr<ManagedPrinterService> printers = _s.printers;
    try {
        const QString uri = PrinterDiscoveryService::normalizeConnectionUri(draft->type, draft->connection);
        if (existing) {
            auto updating = printers->updatePrinterSettings(*existing, draft->setup(uri));
            co_await std::move(updating);
        } else {
            auto saving = printers->saveLocalPrinter(draft->setup(uri));
            co_await std::move(saving);
        }
        if (!guard) co_return;
        co_await reloadPrinters();
        if (guard) AppToast::show(this, texts.printerSettingsSaved(), ToastKind::success);
    } catch (const std::exception& error) {
        if (guard)
            AppToast::show(this, texts.printerChangeFailure(error, texts.unableToSavePrinter()),
                           ToastKind::failure);
    }
}

QCoro::Task<> PrinterSettingsPage::reloadJobs(std::optional<int> page) {
    const PageGuard guard(this);
    std::shared_ptr<ManagedPrinterService> printers = _s.printers;
    int wanted = page.value_or(_jobPage);
    _jobs.reset();
    rebuild();
    std::vector<LocalPrintJob> jobs;
    qsizetype total = 0;
    try {
        // Only the page shown is read: a month of a busy shop's jobs is tens of thousands.
        auto counting = printers->jobCount();
        total = co_await std::move(counting);
        wanted = std::clamp(wanted, 0, std::max(PrintQueueList::pageCount(total) - 1, 0));
        auto reading = printers->jobsNewestFirst(static_cast<std::size_t>(wanted) * PrintQueueList::pageSize,
                                                 PrintQueueList::pageSize);
        jobs = co_await std::move(reading);
    } catch (const std::exception&) {
        // A list that cannot be read shows as empty.
        jobs.clear();
        total = 0;
    }
    if (!guard) co_return;
    _jobPage = wanted;
    _jobTotal = total;
    _jobs = std::move(jobs);
    rebuild();
}

QWidget* PrinterSettingsPage::buildQueue() {
    const SettingsTexts texts(this);
    QFrame* panel = SettingsParts::surface(_frame.scroll->widget(), QStringLiteral("PrintQueue"));
    auto* layout = static_cast<QVBoxLayout*>(panel->layout());
    layout->addWidget(SettingsParts::titleRow(AppGlyph::document, texts.printQueueTitle(),
                                              texts.printQueueSubtitle(), panel));
    if (!_jobs) {
        layout->addWidget(new AppLoading({}, panel));
        return panel;
    }
    if (_jobs->empty()) {
        QLabel* empty = SettingsParts::secondaryText(texts.noPrintJobs(), panel);
        empty->setObjectName(QStringLiteral("PrintQueueEmpty"));
        layout->addWidget(empty);
        return panel;
    }
    auto* list = new PrintQueueList(panel);
    list->showPage(*_jobs, _jobPage, _jobTotal);
    connect(list, &PrintQueueList::retryRequested, this, [this](LocalPrintJob job) {
        start(QStringLiteral("settings.retry_print_job"), [this, job] { return retryJob(job); });
    });
    // A waiting receipt prints as a retried job does, without the question (it has not printed).
    connect(list, &PrintQueueList::printRequested, this, [this](LocalPrintJob job) {
        start(QStringLiteral("settings.print_waiting_job"), [this, job] { return retryJob(job); });
    });
    connect(list, &PrintQueueList::cancelRequested, this, [this](LocalPrintJob job) {
        start(QStringLiteral("settings.cancel_print_job"), [this, job] { return cancelJob(job); });
    });
    connect(list, &PrintQueueList::pageRequested, this, [this](int page) {
        start(QStringLiteral("settings.print_queue_page"), [this, page] { return reloadJobs(page); });
    });
    layout->addWidget(list);
    return panel;
}

QCoro::Task<> PrinterSettingsPage::retryJob(LocalPrintJob job) {
    const PageGuard guard(this);
    const SettingsTexts texts(this);
    bool confirmed = false;
    if (job.uncertainResult) {
        // The printer may have printed it already: only after the paper was checked.
        ConfirmDialogOptions options;
        options.confirmLabel = texts.checkedPrintAgain();
        options.cancelLabel = WidgetLanguage::texts(this).cancel();
        auto asking = showAppConfirmDialog(this, texts.printerMayHaveCompletedText(),
                                           texts.printerMayHaveCompleted(), options);
        const std::optional<bool> answer = co_await std::move(asking);
        if (answer != true || !guard) co_return;
        confirmed = true;
    }
    std::shared_ptr<PrintRun> run = _s.run;
    std::shared_ptr<PrintQueueWorker> worker = _s.worker;
    std::optional<QString> failure;
    try {
        auto retrying = run->retryJob(job.id, confirmed);
        co_await std::move(retrying);
        auto printing = worker->printJobNow(job.id);
        co_await std::move(printing);
    } catch (const std::exception& error) {
        // The job changed meanwhile (it may have printed, or is gone): it stays as it is, and the
        // list shows it as it now is.
        failure = texts.printerChangeFailure(error, texts.printJobNotRetried());
    }
    if (!guard) co_return;
    if (failure) AppToast::show(this, *failure, ToastKind::failure);
    co_await reloadJobs();
}

QCoro::Task<> PrinterSettingsPage::cancelJob(LocalPrintJob job) {
    const PageGuard guard(this);
    const SettingsTexts texts(this);
    ConfirmDialogOptions options;
    options.confirmLabel = texts.cancelPrintJob();
    options.cancelLabel = texts.keepPrintJob();
    auto asking =
        showAppConfirmDialog(this, texts.cancelPrintJobText(), texts.cancelPrintJobTitle(), options);
    const std::optional<bool> answer = co_await std::move(asking);
    if (answer != true || !guard) co_return;
    std::shared_ptr<PrintRun> run = _s.run;
    std::optional<QString> failure;
    try {
        auto cancelling = run->cancelJob(job.id);
        co_await std::move(cancelling);
    } catch (const std::exception& error) {
        failure = texts.printerChangeFailure(error, texts.printJobNotCancelled());
    }
    if (!guard) co_return;
    if (failure) AppToast::show(this, *failure, ToastKind::failure);
    co_await reloadJobs();
}

} // namespace tpos
