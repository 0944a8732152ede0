#include "features/payments/presentation/payment_devices_page.h"

#include "core/errors/app_exception.h"
#include "core/localization/ui_language.h"
#include "core/utils/detached_task.h"
#include "core/utils/lan_address.h"
#include "features/payments/models/payment_method_codes.h"
#include "features/payments/presentation/payment_devices_texts.h"
#include "shared/ui/router/page_guard.h"
#include "shared/ui/theme/app_theme.h"
#include "shared/ui/widgets/app_badge.h"
#include "shared/ui/widgets/app_button.h"
#include "shared/ui/widgets/app_card.h"
#include "shared/ui/widgets/app_confirm_dialog.h"
#include "shared/ui/widgets/app_icons.h"
#include "shared/ui/widgets/app_loading.h"
#include "shared/ui/widgets/app_toast.h"
#include "shared/ui/widgets/bidi_text.h"
#include "shared/ui/widgets/page_parts.h"
#include "shared/ui/widgets/pos_scaffold.h"
#include "shared/ui/widgets/pos_topbar.h"
#include "shared/ui/widgets/widget_language.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <cstring>

namespace tpos {

namespace {

constexpr int deviceGap = 12;
constexpr int headerSideBySideFrom = 650;

// The text of a caught error without the leading type names some errors carry.
QString cleanedDeviceError(const std::exception& error, const QString& languageCode) {
    QString text = errorDisplayText(error, languageCode);
    for (const char* prefix : {"FormatException: ", "StateError: ", "Exception: "}) {
        const qsizetype at = text.indexOf(QLatin1String(prefix));
        if (at >= 0) text.remove(at, static_cast<qsizetype>(std::strlen(prefix)));
    }
    return text;
}

// The start edge of the reading direction of a widget's tree, for a label whose text may begin with
// a Latin word or be all Latin (an address, a device name, a message in the other language).
Qt::Alignment deviceStartEdge(const QWidget* context) {
    return startEdge(UiLanguage::layoutDirectionFor(WidgetLanguage::of(context))) | Qt::AlignVCenter;
}

QLabel* atStart(Qt::Alignment start, QLabel* label) {
    label->setAlignment(start);
    return label;
}

QLabel* deviceFieldError(QWidget* parent) {
    auto* label = PageParts::note({}, parent, AppTheme::Tone::error);
    label->hide();
    return label;
}

void showDeviceFieldError(QLabel* label, const QString& text) {
    label->setText(text);
    label->setVisible(!text.isEmpty());
}

QWidget* deviceMessageCard(const QString& text, QWidget* parent) {
    auto* label = PageParts::note(text, parent, AppTheme::Tone::error);
    label->setObjectName(QStringLiteral("PaymentDevicesMessage"));
    auto* card = new QFrame(parent);
    AppTheme::setSurface(card, AppTheme::Surface::errorNotice);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->addWidget(label);
    return card;
}

QString deviceAddress(const PosPaymentDevice& device) {
    const QString path = device.basePath == QLatin1String("/") ? QString() : device.basePath;
    return device.scheme + QStringLiteral("://") + device.host + QLatin1Char(':') +
           QString::number(device.port) + path;
}

} // namespace

QString PaymentDevicesTexts::failure(const std::exception& error) const {
    const auto* refusal = dynamic_cast<const AppException*>(&error);
    const QString code = refusal ? refusal->code().value_or(QString()) : QString();
    if (code == PaymentDeviceService::setupPermissionRequired) return notAllowed();
    if (code == PaymentDeviceService::nameRequired) return nameRequired();
    if (code == PaymentDeviceService::portInvalid) return portInvalid();
    if (code == PaymentDeviceService::schemeInvalid) return protocolInvalid();
    if (code == PaymentDeviceService::certificateInvalid) return authorityInvalid();
    if (code == PosPaymentDevice::hostRequired) return hostRequired();
    if (code == PosPaymentDevice::hostInvalid) return hostInvalid();
    return ownDirectionIsland(cleanedDeviceError(error, languageCode()));
}

PaymentDevicesPage::PaymentDevicesPage(Services services, bool fromSidebar, QWidget* parent)
    : QWidget(parent), _s(std::move(services)), _setup(_s.devices) {
    setObjectName(QStringLiteral("PaymentDevicesPage"));
    const PaymentDevicesTexts texts(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    QScrollArea* scroll = PageParts::scrollingColumn(this, &_column);
    _column->parentWidget()->installEventFilter(this); // the cards follow the column's own width
    auto* topbar = new PosTopbar(texts.title(), {}, !fromSidebar, {}, this);
    layout->addWidget(new PosScaffold(scroll, topbar, {}, this));
    rebuild();
    start(QStringLiteral("payment_devices.load"), [this] { return reload(); });
}

int PaymentDevicesPage::columnsFor(int width) {
    if (width >= 1040) return 3;
    if (width >= 680) return 2;
    return 1;
}

void PaymentDevicesPage::start(const QString& what, std::function<QCoro::Task<>()> action) {
    runDetached(what, std::move(action));
}

bool PaymentDevicesPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched != _column->parentWidget() || event->type() != QEvent::Resize)
        return QWidget::eventFilter(watched, event);
    const int available = _column->parentWidget() ? _column->parentWidget()->width() - 32 : width();
    if (columnsFor(available) != _builtColumns || (available >= headerSideBySideFrom) != _builtWide)
        rebuild();
    return QWidget::eventFilter(watched, event);
}

QCoro::Task<> PaymentDevicesPage::reload() {
    const PageGuard guard(this);
    _loadState = LoadState::loading;
    rebuild();
    std::shared_ptr<PaymentDeviceService> service = _s.devices;
    std::vector<PosPaymentDevice> devices;
    QSet<QString> withAuthority;
    std::optional<QString> failure;
    try {
        auto listing = service->devices();
        devices = co_await std::move(listing);
        for (const PosPaymentDevice& device : devices) {
            auto kept = service->certificateAuthority(device.id);
            if ((co_await std::move(kept)).has_value()) withAuthority.insert(device.id);
        }
    } catch (const std::exception& error) {
        failure = errorDisplayText(error, WidgetLanguage::of(this));
    }
    if (!guard) co_return;
    _loadState = failure ? LoadState::failed : LoadState::loaded;
    _loadError = failure.value_or(QString());
    _stored = std::move(devices);
    _withAuthority = std::move(withAuthority);
    rebuild();
}

QCoro::Task<> PaymentDevicesPage::scan() {
    if (_scanning) co_return;
    const PageGuard guard(this);
    _scanning = true;
    _progress = 0;
    _scanError.reset();
    _found.clear();
    rebuild();
    std::function<void(double)> progress = [this, guard](double value) {
        if (!guard) return;
        _progress = value;
        rebuild();
    };
    try {
        auto discovering = _s.discovery->discover(std::move(progress));
        std::vector<DiscoveredPaymentDevice> found = co_await std::move(discovering);
        if (guard) _found = std::move(found);
    } catch (const std::exception& error) {
        if (guard)
            _scanError =
                PaymentDevicesTexts(this).scanFailed() + cleanedDeviceError(error, WidgetLanguage::of(this));
    }
    if (!guard) co_return;
    _scanning = false;
    _progress = 1;
    rebuild();
}

QCoro::Task<> PaymentDevicesPage::add(std::optional<PosPaymentDevice> existing,
                                      std::optional<DiscoveredPaymentDevice> found) {
    const PageGuard guard(this);
    if (found && !existing) {
        // A scanned address that is stored already is that device: linking it again edits it.
        auto matching = _setup.storedFor(*found);
        existing = co_await std::move(matching);
        if (!guard) co_return;
    }
    std::optional<QString> kept;
    if (existing) {
        auto reading = _s.devices->certificateAuthority(existing->id);
        kept = co_await std::move(reading);
        if (!guard) co_return;
    }
    PaymentDeviceDraft initial = PaymentDeviceDraft::initial(existing, found, kept);
    // A found address starts with its name in the page's language.
    if (found && !existing) initial.name = PaymentDevicesTexts(this).scanLabel(found->port);
    auto setup = std::make_shared<PaymentDeviceSetup>(_s.devices);
    auto* dialog =
        new PaymentDeviceDialog(initial, existing ? std::optional<QString>(existing->id) : std::nullopt,
                                existing.has_value(), setup, this);
    const std::shared_ptr<std::optional<PaymentDeviceDraft>> result = dialog->resultHolder();
    const int code = co_await awaitDialog(dialog);
    if (!guard || code != AppDialog::Accepted || !*result) co_return;
    const PaymentDeviceDraft draft = **result;
    const QString source =
        existing ? existing->source : (found ? QStringLiteral("lan_scan") : QStringLiteral("local"));
    std::optional<QString> failure;
    try {
        auto saving =
            _setup.save(draft, existing ? std::optional<QString>(existing->id) : std::nullopt, source);
        co_await std::move(saving);
    } catch (const std::exception& error) {
        failure = PaymentDevicesTexts(this).failure(error);
    }
    if (!guard) co_return;
    const PaymentDevicesTexts texts(this);
    if (failure) {
        AppToast::show(this, texts.saveFailed() + *failure, ToastKind::failure);
        co_return;
    }
    if (found) {
        const QString identity = found->identity();
        std::erase_if(_found, [&](const DiscoveredPaymentDevice& d) { return d.identity() == identity; });
    }
    AppToast::show(this, texts.saved(), ToastKind::success);
    auto reloading = reload();
    co_await std::move(reloading);
}

QCoro::Task<> PaymentDevicesPage::test(PosPaymentDevice device) {
    const PageGuard guard(this);
    PaymentDeviceDraft draft = PaymentDeviceDraft::initial(device, std::nullopt);
    auto asking = confirmTokenOverHttp(this, draft);
    if (!co_await std::move(asking) || !guard) co_return;
    auto probing = _s.devices->probeDevice(device);
    const PaymentDeviceProbeResult result = co_await std::move(probing);
    if (!guard) co_return;
    AppToast::show(this, PaymentDevicesTexts(this).probeOutcome(result),
                   result.ok ? ToastKind::success : ToastKind::failure);
}

QCoro::Task<> PaymentDevicesPage::remove(PosPaymentDevice device) {
    const PageGuard guard(this);
    const PaymentDevicesTexts texts(this);
    ConfirmDialogOptions options;
    options.confirmLabel = texts.deleteConfirm();
    options.destructive = true;
    auto asking = showAppConfirmDialog(this, texts.deleteMessage(device.name), texts.deleteTitle(), options);
    const std::optional<bool> confirmed = co_await std::move(asking);
    if (!guard || confirmed != true) co_return;
    try {
        auto removing = _s.devices->remove(device.id);
        co_await std::move(removing);
    } catch (const std::exception& error) {
        if (guard) AppToast::show(this, texts.failure(error), ToastKind::failure);
    }
    if (!guard) co_return;
    auto reloading = reload();
    co_await std::move(reloading);
}

void PaymentDevicesPage::rebuild() {
    PageParts::clear(_column);
    const PaymentDevicesTexts texts(this);
    const int available = _column->parentWidget() ? _column->parentWidget()->width() - 32 : width();
    _builtColumns = columnsFor(available);
    _builtWide = available >= headerSideBySideFrom;
    _column->addWidget(headerCard());

    if (_scanning) {
        auto* bar = new QProgressBar(this);
        bar->setObjectName(QStringLiteral("PaymentDevicesScanProgress"));
        bar->setRange(0, 1000);
        bar->setValue(static_cast<int>(std::lround(_progress * 1000)));
        bar->setTextVisible(false);
        bar->setMaximumHeight(8);
        _column->addWidget(bar);
        _column->addWidget(PageParts::note(
            texts.scanning() +
                leftToRightIsland(QString::number(std::lround(_progress * 100)) + QLatin1Char('%')),
            this));
    }
    if (_scanError) _column->addWidget(deviceMessageCard(*_scanError, this));

    if (!_found.empty()) _column->addWidget(foundDevicesCard(texts));

    if (_loadState == LoadState::loading) {
        _column->addWidget(new AppLoading({}, this));
    } else if (_loadState == LoadState::failed) {
        _column->addWidget(deviceMessageCard(_loadError, this));
    } else if (_stored.empty()) {
        _column->addWidget(emptyDevicesCard(texts));
    } else {
        auto* grid = new QGridLayout;
        grid->setSpacing(deviceGap);
        const int columns = _builtColumns;
        const int cardWidth = (available - (columns - 1) * deviceGap) / columns;
        for (std::size_t i = 0; i < _stored.size(); ++i) {
            grid->addWidget(deviceCard(_stored[i], cardWidth), static_cast<int>(i) / columns,
                            static_cast<int>(i) % columns);
        }
        for (int c = 0; c < columns; ++c)
            grid->setColumnStretch(c, 1);
        _column->addLayout(grid);
    }
    _column->addStretch(1);
}

// The terminals the scan found on the network, each with its button that links it.
QWidget* PaymentDevicesPage::foundDevicesCard(const PaymentDevicesTexts& texts) {
    auto* body = new QWidget(this);
    auto* list = new QVBoxLayout(body);
    list->setContentsMargins(0, 0, 0, 0);
    list->addWidget(PageParts::heading(texts.foundTitle(), body, AppTheme::TextRole::titleSmall));
    list->addWidget(PageParts::note(texts.foundLine(), body));
    for (const DiscoveredPaymentDevice& device : _found) {
        auto* row = new QHBoxLayout;
        auto* names = new QVBoxLayout;
        auto* label = new QLabel(texts.scanLabel(device.port), body);
        label->setAlignment(deviceStartEdge(this));
        names->addWidget(label);
        auto* address = PageParts::note(
            leftToRightIsland(device.host + QLatin1Char(':') + QString::number(device.port)), body);
        address->setAlignment(deviceStartEdge(this));
        names->addWidget(address);
        row->addLayout(names, 1);
        auto* link = new AppButton(
            texts.link(),
            [this, device] {
                start(QStringLiteral("payment_devices.link"),
                      [this, device] { return add(std::nullopt, device); });
            },
            AppButtonVariant::soft, AppButtonSize::small, AppGlyph::check, false, body);
        link->setObjectName(QStringLiteral("PaymentDevicesLink"));
        link->setProperty("identity", device.identity());
        row->addWidget(link);
        list->addLayout(row);
    }
    auto* card = new AppCard(body, 16, {}, std::nullopt, this);
    card->setObjectName(QStringLiteral("PaymentDevicesFound"));
    return card;
}

// No terminal linked yet: what to do, with the scan and the manual addition.
QWidget* PaymentDevicesPage::emptyDevicesCard(const PaymentDevicesTexts& texts) {
    auto* body = new QWidget(this);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* icon = new QLabel(body);
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(
        AppIcons::glyph(AppGlyph::handheld, AppTheme::color(AppTheme::Tone::muted)).pixmap(44, 44));
    layout->addWidget(icon);
    auto* title = PageParts::heading(texts.emptyTitle(), body, AppTheme::TextRole::titleSmall);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    auto* line = PageParts::note(texts.emptyLine(), body);
    line->setAlignment(Qt::AlignCenter);
    layout->addWidget(line);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* scanButton = new AppButton(
        texts.scan(),
        _scanning ? std::function<void()>()
                  : [this] { start(QStringLiteral("payment_devices.scan"), [this] { return scan(); }); },
        AppButtonVariant::outline, AppButtonSize::medium, AppGlyph::search, false, body);
    scanButton->setObjectName(QStringLiteral("PaymentDevicesEmptyScan"));
    auto* addButton = new AppButton(
        texts.addManually(),
        [this] {
            start(QStringLiteral("payment_devices.add"), [this] { return add(std::nullopt, std::nullopt); });
        },
        AppButtonVariant::primary, AppButtonSize::medium, AppGlyph::creditCard, false, body);
    addButton->setObjectName(QStringLiteral("PaymentDevicesEmptyAdd"));
    buttons->addWidget(scanButton);
    buttons->addWidget(addButton);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    auto* card = new AppCard(body, 24, {}, std::nullopt, this);
    card->setObjectName(QStringLiteral("PaymentDevicesEmpty"));
    return card;
}

QWidget* PaymentDevicesPage::headerCard() {
    const PaymentDevicesTexts texts(this);
    auto* body = new QWidget(this);
    QBoxLayout* layout = _builtWide ? static_cast<QBoxLayout*>(new QHBoxLayout(body))
                                    : static_cast<QBoxLayout*>(new QVBoxLayout(body));
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    auto* intro = new QHBoxLayout;
    auto* icon = new QLabel(body);
    icon->setPixmap(
        AppIcons::glyph(AppGlyph::creditCard, AppTheme::color(AppTheme::Tone::primary)).pixmap(32, 32));
    intro->addWidget(icon, 0, Qt::AlignTop);
    auto* words = new QVBoxLayout;
    words->addWidget(PageParts::heading(texts.header(), body, AppTheme::TextRole::titleLarge));
    words->addWidget(PageParts::note(texts.headerLine(), body));
    intro->addLayout(words, 1);
    layout->addLayout(intro, 1);
    auto* buttons = new QHBoxLayout;
    auto* scanButton = new AppButton(
        texts.scan(),
        _scanning ? std::function<void()>()
                  : [this] { start(QStringLiteral("payment_devices.scan"), [this] { return scan(); }); },
        AppButtonVariant::outline, AppButtonSize::medium, AppGlyph::search, false, body);
    scanButton->setObjectName(QStringLiteral("PaymentDevicesScan"));
    scanButton->setBusy(_scanning);
    auto* addButton = new AppButton(
        texts.add(),
        [this] {
            start(QStringLiteral("payment_devices.add"), [this] { return add(std::nullopt, std::nullopt); });
        },
        AppButtonVariant::primary, AppButtonSize::medium, AppGlyph::creditCard, false, body);
    addButton->setObjectName(QStringLiteral("PaymentDevicesAdd"));
    buttons->addWidget(scanButton);
    buttons->addWidget(addButton);
    if (!_builtWide) buttons->addStretch(1);
    layout->addLayout(buttons);
    return new AppCard(body, 18, {}, std::nullopt, this);
}

QWidget* PaymentDevicesPage::deviceCard(const PosPaymentDevice& device, int cardWidth) {
    const PaymentDevicesTexts texts(this);
    auto* body = new QWidget(this);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto* top = new QHBoxLayout;
    auto* name = PageParts::heading(device.name, body, AppTheme::TextRole::titleSmall);
    name->setObjectName(QStringLiteral("PaymentDeviceName"));
    name->setAlignment(deviceStartEdge(this));
    name->setMaximumHeight(name->fontMetrics().lineSpacing() * 2 + 6);
    top->addWidget(name, 1);
    auto* remove = new QToolButton(body);
    remove->setObjectName(QStringLiteral("PaymentDeviceDelete"));
    remove->setIcon(AppIcons::glyph(AppGlyph::close, AppTheme::color(AppTheme::Tone::error)));
    remove->setMinimumSize(44, 44);
    remove->setAutoRaise(true);
    remove->setToolTip(texts.deleteDevice());
    connect(remove, &QToolButton::clicked, this, [this, device] {
        start(QStringLiteral("payment_devices.delete"), [this, device] { return this->remove(device); });
    });
    top->addWidget(remove, 0, Qt::AlignTop);
    layout->addLayout(top);
    auto* address = PageParts::note(leftToRightIsland(deviceAddress(device)), body);
    address->setObjectName(QStringLiteral("PaymentDeviceAddress"));
    address->setAlignment(deviceStartEdge(this));
    layout->addWidget(address);
    auto* chips = new QHBoxLayout;
    chips->setSpacing(6);
    QStringList methods(device.paymentMethods.begin(), device.paymentMethods.end());
    methods.sort();
    for (const QString& method : methods) {
        chips->addWidget(new AppBadge(PaymentMethods::nameOf(method, texts.languageCode()),
                                      AppTheme::color(AppTheme::Tone::primary), std::nullopt, body));
    }
    if (methods.isEmpty())
        chips->addWidget(
            new AppBadge(texts.noMethod(), AppTheme::color(AppTheme::Tone::muted), std::nullopt, body));
    if (_withAuthority.contains(device.id))
        chips->addWidget(new AppBadge(texts.authoritySet(), AppTheme::color(AppTheme::Tone::success),
                                      AppGlyph::check, body));
    chips->addStretch(1);
    layout->addLayout(chips);
    auto* actions = new QHBoxLayout;
    auto* testButton = new AppButton(
        texts.test(),
        [this, device] {
            start(QStringLiteral("payment_devices.test"), [this, device] { return test(device); });
        },
        AppButtonVariant::outline, AppButtonSize::small, AppGlyph::sync, false, body);
    testButton->setObjectName(QStringLiteral("PaymentDeviceTest"));
    auto* editButton = new AppButton(
        texts.edit(),
        [this, device] {
            start(QStringLiteral("payment_devices.edit"),
                  [this, device] { return add(device, std::nullopt); });
        },
        AppButtonVariant::soft, AppButtonSize::small, AppGlyph::gear, false, body);
    editButton->setObjectName(QStringLiteral("PaymentDeviceEdit"));
    actions->addWidget(testButton);
    actions->addWidget(editButton);
    actions->addStretch(1);
    layout->addLayout(actions);
    auto* card = new AppCard(body, 16, {}, std::nullopt, this);
    card->setObjectName(QStringLiteral("PaymentDeviceCard"));
    card->setProperty("deviceId", device.id);
    card->setMinimumWidth(std::max(220, cardWidth - 4));
    return card;
}

QCoro::Task<bool> confirmTokenOverHttp(QWidget* context, PaymentDeviceDraft draft) {
    if (!draft.sendsTokenInClear()) co_return true;
    const PaymentDevicesTexts texts(context);
    ConfirmDialogOptions options;
    options.confirmLabel = texts.sendAnyway();
    options.destructive = true;
    auto asking = showAppConfirmDialog(context, texts.clearTokenMessage(), texts.clearTokenTitle(), options);
    const std::optional<bool> answer = co_await std::move(asking);
    co_return answer == true;
}

PaymentDeviceDialog::PaymentDeviceDialog(PaymentDeviceDraft initial, std::optional<QString> editedId,
                                         bool editing, std::shared_ptr<PaymentDeviceSetup> setup,
                                         QWidget* context)
    : AppDialog(editing ? PaymentDevicesTexts(context).dialogEdit()
                        : PaymentDevicesTexts(context).dialogAdd(),
                context),
      _editedId(std::move(editedId)), _setup(std::move(setup)) {
    setObjectName(QStringLiteral("PaymentDeviceDialog"));
    setMaximumWidth(540);
    const PaymentDevicesTexts texts(context);
    const AppLocalizations shared = WidgetLanguage::texts(context);
    // Labels, hints and messages keep the start edge of the reading direction whatever their text
    // begins with (a message can open with a Latin word, or be in the other language).
    const Qt::Alignment start = deviceStartEdge(context);
    // The fields scroll; the title and the three buttons stay in view on a low window.
    QVBoxLayout* content = scrollingContentLayout();
    content->setSpacing(6);
    addConnectionFields(texts, initial, content, start);
    addAuthorityField(texts, initial, content, start);
    addMethodChoice(texts, initial, content, start);

    QTimer::singleShot(0, _name, [name = _name] { name->setFocus(Qt::OtherFocusReason); });
    addButtons(texts, shared);
}

// A field under its title.
void PaymentDeviceDialog::addLabelled(const QString& label, QWidget* field, QBoxLayout* into,
                                      Qt::Alignment start) {
    auto* column = new QVBoxLayout;
    column->setSpacing(4);
    auto* title = atStart(start, new QLabel(label, this));
    AppTheme::setWeight(title, AppTheme::Weight::semibold);
    column->addWidget(title);
    column->addWidget(field);
    into->addLayout(column, 1);
}

QLineEdit* PaymentDeviceDialog::deviceLine(const QString& text, bool leftToRight) {
    auto* edit = new QLineEdit(text, this);
    edit->setMinimumHeight(44);
    if (leftToRight) edit->setLayoutDirection(Qt::LeftToRight);
    return edit;
}

// The name, the address (host, protocol and port), the base path and the token.
void PaymentDeviceDialog::addConnectionFields(const PaymentDevicesTexts& texts,
                                              const PaymentDeviceDraft& initial, QVBoxLayout* content,
                                              Qt::Alignment start) {
    _name = deviceLine(initial.name, false);
    _name->setObjectName(QStringLiteral("PaymentDeviceNameField"));
    _name->setMinimumWidth(480);
    addLabelled(texts.name(), _name, content, start);
    _nameError = atStart(start, deviceFieldError(this));
    content->addWidget(_nameError);
    _host = deviceLine(initial.host, true);
    _host->setObjectName(QStringLiteral("PaymentDeviceHostField"));
    addLabelled(texts.host(), _host, content, start);
    _hostError = atStart(start, deviceFieldError(this));
    content->addWidget(_hostError);
    auto* pair = new QHBoxLayout;
    _protocol = new QComboBox(this);
    _protocol->setObjectName(QStringLiteral("PaymentDeviceProtocolField"));
    _protocol->addItem(QStringLiteral("HTTPS"), QStringLiteral("https"));
    _protocol->addItem(QStringLiteral("HTTP"), QStringLiteral("http"));
    _protocol->setCurrentIndex(initial.scheme.trimmed().toLower() == QLatin1String("http") ? 1 : 0);
    _protocol->setMinimumHeight(44);
    PageParts::leaveWheelToPage(_protocol); // the wheel scrolls the form
    addLabelled(texts.protocol(), _protocol, pair, start);
    _port = deviceLine(initial.portText, true);
    _port->setObjectName(QStringLiteral("PaymentDevicePortField"));
    _port->setInputMethodHints(Qt::ImhDigitsOnly);
    addLabelled(texts.port(), _port, pair, start);
    content->addLayout(pair);
    _portError = atStart(start, deviceFieldError(this));
    content->addWidget(_portError);
    _basePath = deviceLine(initial.basePath, true);
    _basePath->setObjectName(QStringLiteral("PaymentDeviceBasePathField"));
    _basePath->setPlaceholderText(QStringLiteral("/v1"));
    addLabelled(texts.basePath(), _basePath, content, start);
    _basePathError = atStart(start, deviceFieldError(this));
    _basePathError->setObjectName(QStringLiteral("PaymentDeviceBasePathError"));
    content->addWidget(_basePathError);
    _token = deviceLine(initial.apiToken, true);
    _token->setObjectName(QStringLiteral("PaymentDeviceTokenField"));
    _token->setEchoMode(QLineEdit::Password);
    addLabelled(texts.token(), _token, content, start);
}

// The certificate authority the device's certificate is checked against, with its hint.
void PaymentDeviceDialog::addAuthorityField(const PaymentDevicesTexts& texts,
                                            const PaymentDeviceDraft& initial, QVBoxLayout* content,
                                            Qt::Alignment start) {
    _authority = new QPlainTextEdit(initial.authorityPem, this);
    _authority->setObjectName(QStringLiteral("PaymentDeviceAuthorityField"));
    _authority->setLayoutDirection(Qt::LeftToRight);
    _authority->setPlaceholderText(QStringLiteral("-----BEGIN CERTIFICATE-----"));
    _authority->setFixedHeight(112);
    // A certificate holds no tabs: Tab moves on to the next field as everywhere in the dialog.
    _authority->setTabChangesFocus(true);
    addLabelled(texts.authority(), _authority, content, start);
    QLabel* authorityHint = atStart(start, PageParts::note(texts.authorityHint(), this));
    authorityHint->setObjectName(QStringLiteral("PaymentDeviceAuthorityHint"));
    content->addWidget(authorityHint);
    _authorityError = atStart(start, deviceFieldError(this));
    content->addWidget(_authorityError);
}

// The payment methods the device serves, then where the connection test's result shows.
void PaymentDeviceDialog::addMethodChoice(const PaymentDevicesTexts& texts, const PaymentDeviceDraft& initial,
                                          QVBoxLayout* content, Qt::Alignment start) {
    content->addWidget(PageParts::heading(texts.linkedMethods(), this, AppTheme::TextRole::body));
    // The methods a terminal takes: KNET and card.
    auto* boxes = new QHBoxLayout;
    boxes->setSpacing(16);
    for (const QString& method : PaymentMethods::terminalMethods()) {
        auto* box = new QCheckBox(PaymentMethods::nameOf(method, texts.languageCode()), this);
        box->setObjectName(QStringLiteral("PaymentDeviceMethod"));
        box->setProperty("method", method);
        box->setChecked(initial.methods.contains(method));
        box->setMinimumHeight(44);
        boxes->addWidget(box);
        _methods.emplace_back(method, box);
    }
    boxes->addStretch(1);
    content->addLayout(boxes);
    _testMessage = atStart(start, PageParts::note({}, this));
    _testMessage->setObjectName(QStringLiteral("PaymentDeviceTestMessage"));
    _testMessage->hide();
    content->addWidget(_testMessage);
}

void PaymentDeviceDialog::addButtons(const PaymentDevicesTexts& texts, const AppLocalizations& shared) {
    QPushButton* cancel = addAction(shared.cancel(), QStringLiteral("text"));
    _cancel = cancel;
    _test = addAction(texts.testConnection(), QStringLiteral("outline"));
    _test->setObjectName(QStringLiteral("PaymentDeviceTestConnection"));
    _save = addAction(shared.save(), QStringLiteral("primary"));
    _save->setObjectName(QStringLiteral("PaymentDeviceSave"));
    connect(cancel, &QAbstractButton::clicked, this, [this] { reject(); });
    connect(_test, &QAbstractButton::clicked, this, [this] {
        const PageGuard guard(this);
        runDetached(QStringLiteral("payment_device_dialog.test"), [this, guard]() -> QCoro::Task<> {
            if (guard) co_await runTest();
        });
    });
    connect(_save, &QAbstractButton::clicked, this, [this] {
        const PageGuard guard(this);
        runDetached(QStringLiteral("payment_device_dialog.save"), [this, guard]() -> QCoro::Task<> {
            if (guard) co_await runSave();
        });
    });
}

PaymentDeviceDraft PaymentDeviceDialog::draft() const {
    PaymentDeviceDraft draft;
    draft.name = _name->text().trimmed();
    draft.host = _host->text().trimmed();
    draft.portText = _port->text();
    draft.scheme = _protocol->currentData().toString();
    draft.basePath = _basePath->text();
    draft.apiToken = _token->text();
    draft.authorityPem = _authority->toPlainText();
    for (const auto& [method, box] : _methods) {
        if (box->isChecked()) draft.methods.insert(method);
    }
    return draft;
}

QCheckBox* PaymentDeviceDialog::methodBox(const QString& code) const {
    for (const auto& [method, box] : _methods) {
        if (method == code) return box;
    }
    return nullptr;
}

QString PaymentDeviceDialog::nameError() const {
    return _nameError->isHidden() ? QString() : _nameError->text();
}
QString PaymentDeviceDialog::hostError() const {
    return _hostError->isHidden() ? QString() : _hostError->text();
}
QString PaymentDeviceDialog::portError() const {
    return _portError->isHidden() ? QString() : _portError->text();
}
QString PaymentDeviceDialog::basePathError() const {
    return _basePathError->isHidden() ? QString() : _basePathError->text();
}
QString PaymentDeviceDialog::authorityError() const {
    return _authorityError->isHidden() ? QString() : _authorityError->text();
}
QString PaymentDeviceDialog::testMessage() const {
    return _testMessage->isHidden() ? QString() : _testMessage->text();
}

bool PaymentDeviceDialog::validate() {
    const PaymentDevicesTexts texts(this);
    const PaymentDeviceDraft typed = draft();
    showDeviceFieldError(_nameError, typed.name.isEmpty() ? texts.nameRequired() : QString());
    // One reading of the host, port and path fields: a port or a path typed with the host is the
    // port or the API path, and a port or path field that says another is refused under that field
    // with both named.
    QString hostProblem;
    QString portProblem;
    QString pathProblem;
    try {
        typed.address();
    } catch (const std::exception& error) {
        const auto* refusal = dynamic_cast<const AppException*>(&error);
        const QString code = refusal ? refusal->code().value_or(QString()) : QString();
        if (code == PosPaymentDevice::portInvalid || code == QLatin1String(LanAddress::portsDisagree)) {
            portProblem = texts.failure(error);
        } else if (code == PosPaymentDevice::pathsDisagree) {
            pathProblem = texts.failure(error);
        } else {
            hostProblem = texts.failure(error);
            if (!typed.portText.trimmed().isEmpty() && !typed.port()) portProblem = texts.portInvalid();
        }
    }
    showDeviceFieldError(_hostError, hostProblem);
    showDeviceFieldError(_portError, portProblem);
    showDeviceFieldError(_basePathError, pathProblem);
    showDeviceFieldError(_authorityError, typed.authorityUnreadable() ? texts.authorityInvalid() : QString());
    // The first refusal comes into view with its field, however far the form was scrolled.
    const std::pair<QWidget*, QLabel*> fields[] = {{_name, _nameError},
                                                   {_host, _hostError},
                                                   {_port, _portError},
                                                   {_basePath, _basePathError},
                                                   {_authority, _authorityError}};
    for (const auto& [field, error] : fields) {
        if (error->isHidden()) continue;
        PageParts::revealAndFocus(field, error);
        return false;
    }
    return true;
}

QCoro::Task<> PaymentDeviceDialog::runTest() {
    if (_testing || !validate()) co_return;
    const PageGuard guard(this);
    const PaymentDeviceDraft typed = draft();
    auto asking = confirmTokenOverHttp(this, typed);
    if (!co_await std::move(asking) || !guard) co_return;
    _testing = true;
    _test->setEnabled(false);
    _testMessage->hide();
    std::shared_ptr<PaymentDeviceSetup> setup = _setup;
    auto probing = setup->probe(typed, _editedId);
    const PaymentDeviceProbeResult result = co_await std::move(probing);
    if (!guard) co_return;
    _testing = false;
    _test->setEnabled(true);
    _testMessage->setText(PaymentDevicesTexts(this).probeOutcome(result));
    AppTheme::setTone(_testMessage, result.ok ? AppTheme::Tone::successText : AppTheme::Tone::error);
    _testMessage->show();
    // The answer stands under the last field: it comes into view, now and once laid out again.
    QPointer<QLabel> answer = _testMessage;
    QPointer<QScrollArea> scroll = contentScroll();
    const auto reveal = [answer, scroll] {
        if (answer && scroll) scroll->ensureWidgetVisible(answer, 16, 16);
    };
    reveal();
    QTimer::singleShot(0, _testMessage, reveal);
}

QCoro::Task<> PaymentDeviceDialog::runSave() {
    if (!validate()) co_return;
    const PageGuard guard(this);
    const PaymentDeviceDraft typed = draft();
    auto asking = confirmTokenOverHttp(this, typed);
    if (!co_await std::move(asking) || !guard) co_return;
    *_result = typed;
    accept();
}

} // namespace tpos
