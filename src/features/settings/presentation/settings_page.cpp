#include "features/settings/presentation/settings_page.h"

#include "core/errors/app_exception.h"
#include "core/localization/app_localizations.h"
#include "core/localization/locale_notifier.h"
#include "core/utils/detached_task.h"
#include "features/auth/application/auth_session.h"
#include "features/auth/data/auth_repository.h"
#include "features/register/application/pos_bootstrap_controller.h"
#include "features/settings/presentation/settings_parts.h"
#include "features/settings/presentation/settings_texts.h"
#include "features/staff/application/employee_session_controller.h"
#include "features/sync/data/sync_service.h"
#include "shared/ui/router/page_guard.h"
#include "shared/ui/router/route_paths.h"
#include "shared/ui/router/router_view.h"
#include "shared/ui/theme/app_theme.h"
#include "shared/ui/widgets/app_button.h"
#include "shared/ui/widgets/app_confirm_dialog.h"
#include "shared/ui/widgets/app_error.h"
#include "shared/ui/widgets/app_icons.h"
#include "shared/ui/widgets/app_language_switcher.h"
#include "shared/ui/widgets/app_loading.h"
#include "shared/ui/widgets/app_runtime_badge.h"
#include "shared/ui/widgets/app_spinner.h"
#include "shared/ui/widgets/app_toast.h"
#include "shared/ui/widgets/page_parts.h"
#include "shared/ui/widgets/pos_scaffold.h"
#include "shared/ui/widgets/widget_language.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace tpos {

namespace {

QFrame* settingsDivider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    AppTheme::setSurface(line, AppTheme::Surface::rule);
    return line;
}

// A whole row that reacts to a tap: an icon (or a spinner), a title and a subtitle.
QPushButton* settingsActionRow(const QString& objectName, QWidget* leading, const QString& title,
                               const QString& subtitle, AppTheme::Tone titleTone, QWidget* parent) {
    auto* row = new QPushButton(parent);
    row->setObjectName(objectName);
    row->setFlat(true);
    row->setCursor(Qt::PointingHandCursor);
    row->setMinimumHeight(64);
    AppTheme::setShape(row, AppTheme::Shape::actionRow);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(4, 8, 4, 8);
    layout->setSpacing(12);
    leading->setParent(row);
    leading->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(leading, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* heading = new QLabel(title, row);
    heading->setObjectName(objectName + QStringLiteral("Title"));
    heading->setAttribute(Qt::WA_TransparentForMouseEvents);
    AppTheme::setWeight(heading, AppTheme::Weight::bold);
    AppTheme::setTone(heading, titleTone);
    texts->addWidget(heading);
    QLabel* below = SettingsParts::secondaryText(subtitle, row);
    below->setAttribute(Qt::WA_TransparentForMouseEvents);
    texts->addWidget(below);
    layout->addLayout(texts, 1);
    return row;
}

} // namespace

SettingsPage::SettingsPage(SettingsServices services, bool showBack, QWidget* parent)
    : QWidget(parent), _s(std::move(services)) {
    _frame = SettingsParts::scrollingPage(this, WidgetLanguage::texts(this).t(QStringLiteral("settings")),
                                          showBack);
    rebuild();
}

void SettingsPage::start(const QString& what, std::function<QCoro::Task<>()> operation) {
    const PageGuard guard(this);
    runDetached(what, [guard, operation = std::move(operation)]() -> QCoro::Task<> {
        if (!guard) co_return;
        co_await operation();
    });
}

void SettingsPage::rebuild() {
    const int scrolled = _frame.scroll->verticalScrollBar()->value();
    _catalogPanel = nullptr;
    PageParts::clear(_frame.column);
    _frame.column->addWidget(buildGeneral());
    _frame.column->addWidget(buildCatalog());
    _frame.column->addStretch(1);
    relayoutCatalog();
    QTimer::singleShot(0, _frame.scroll, [scroll = QPointer<QScrollArea>(_frame.scroll), scrolled] {
        if (scroll) scroll->verticalScrollBar()->setValue(scrolled);
    });
}

void SettingsPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayoutCatalog();
}

QWidget* SettingsPage::buildGeneral() {
    const SettingsTexts texts(this);
    QFrame* card = SettingsParts::surface(_frame.scroll->widget(), QStringLiteral("SettingsGeneral"));
    auto* layout = static_cast<QVBoxLayout*>(card->layout());
    auto* top = new QHBoxLayout;
    top->addWidget(SettingsParts::titleRow(AppGlyph::gear, texts.generalAppSettings(), {}, card), 1);
    top->addWidget(new AppRuntimeBadge(card), 0, Qt::AlignVCenter);
    layout->addLayout(top);

    auto* language = new QHBoxLayout;
    language->addWidget(
        SettingsParts::titleRow(AppGlyph::globe, texts.appLanguage(), texts.languageSavedOnDevice(), card),
        1);
    const std::shared_ptr<LocaleNotifier> locale = _s.locale;
    auto* switcher = new AppLanguageSwitcher(
        QLocale(texts.languageCode()),
        [locale](const QLocale& chosen) {
            if (locale) locale->setLocale(chosen);
        },
        card);
    switcher->setObjectName(QStringLiteral("SettingsLanguage"));
    language->addWidget(switcher, 0, Qt::AlignVCenter);
    layout->addLayout(language);

    layout->addWidget(settingsDivider(card));
    QWidget* syncIcon =
        _syncing ? static_cast<QWidget*>(new AppSpinner(22, AppTheme::color(AppTheme::Tone::primary)))
                 : SettingsParts::glyphLabel(AppGlyph::sync, AppTheme::color(AppTheme::Tone::primary), 26,
                                             nullptr);
    QPushButton* sync = settingsActionRow(QStringLiteral("SettingsFullSync"), syncIcon,
                                          _syncing ? texts.runningFullSync() : texts.settingsFullSyncTitle(),
                                          texts.fullSyncSubtitle(), AppTheme::Tone::onSurface, card);
    sync->setEnabled(!_syncing);
    connect(sync, &QPushButton::clicked, this,
            [this] { start(QStringLiteral("settings.full_sync"), [this] { return fullSync(); }); });
    layout->addWidget(sync);

    layout->addWidget(settingsDivider(card));
    QPushButton* signOutRow = settingsActionRow(
        QStringLiteral("SettingsSignOut"),
        SettingsParts::glyphLabel(AppGlyph::signOut, AppTheme::color(AppTheme::Tone::error), 26, nullptr),
        texts.settingsSignOut(), texts.signOutKeepsOfflineWork(), AppTheme::Tone::error, card);
    connect(signOutRow, &QPushButton::clicked, this,
            [this] { start(QStringLiteral("settings.sign_out"), [this] { return signOut(); }); });
    layout->addWidget(signOutRow);
    return card;
}

QWidget* SettingsPage::buildCatalog() {
    const SettingsTexts texts(this);
    QFrame* panel = SettingsParts::surface(_frame.scroll->widget(), QStringLiteral("SettingsCatalog"));
    auto* box = new QBoxLayout(QBoxLayout::LeftToRight);
    box->setSpacing(14);
    auto* tile = new QLabel(panel);
    tile->setFixedSize(52, 52);
    tile->setAlignment(Qt::AlignCenter);
    tile->setPixmap(AppIcons::glyph(AppGlyph::box, AppTheme::color(AppTheme::Tone::primary)).pixmap(28, 28));
    AppTheme::setSurface(tile, AppTheme::Surface::iconTile);
    auto* text = new QHBoxLayout;
    text->addWidget(tile, 0, Qt::AlignTop);
    auto* words = new QVBoxLayout;
    auto* title = new QLabel(texts.productCatalog(), panel);
    AppTheme::setTextRole(title, AppTheme::TextRole::titleMedium);
    words->addWidget(title);
    words->addWidget(SettingsParts::secondaryText(texts.productCatalogDescription(), panel));
    text->addLayout(words, 1);
    box->addLayout(text, 1);
    auto* button =
        new AppButton(_refreshingCatalog ? texts.updatingCatalog() : texts.updateCatalog(), {},
                      AppButtonVariant::primary, AppButtonSize::medium, AppGlyph::refresh, false, panel);
    button->setObjectName(QStringLiteral("refresh-catalog-button"));
    if (_refreshingCatalog) {
        button->setBusy(true);
    } else {
        button->setAction([this] {
            start(QStringLiteral("settings.refresh_catalog"), [this] { return refreshCatalog(); });
        });
    }
    box->addWidget(button, 0, Qt::AlignVCenter);
    static_cast<QVBoxLayout*>(panel->layout())->addLayout(box);
    panel->setProperty("catalogBox", QVariant::fromValue(static_cast<void*>(box)));
    _catalogPanel = panel;
    return panel;
}

void SettingsPage::relayoutCatalog() {
    if (!_catalogPanel) return;
    auto* box = static_cast<QBoxLayout*>(_catalogPanel->property("catalogBox").value<void*>());
    auto* button = _catalogPanel->findChild<AppButton*>(QStringLiteral("refresh-catalog-button"));
    if (!box || !button) return;
    // The panel's width follows the page's body (at most 1080, less the frame's insets).
    const int width = _catalogPanel->width() > 0
                          ? _catalogPanel->width()
                          : std::min(_frame.scroll->viewport()->width(), PosScaffold::maxBodyWidth) - 16;
    const bool row = width >= catalogRowWidth;
    box->setDirection(row ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    button->setExpand(!row);
    box->setAlignment(button, row ? Qt::AlignVCenter : Qt::Alignment());
}

QCoro::Task<> SettingsPage::fullSync() {
    if (_syncing) co_return;
    const PageGuard guard(this);
    const SettingsTexts texts(this);
    const QString offline = texts.deviceOfflineOperationsKept();
    _syncing = true;
    rebuild();
    std::shared_ptr<SyncService> sync = _s.sync;
    std::optional<SyncResult> result;
    QString failure;
    try {
        auto asking = sync->isOnline();
        const bool online = co_await std::move(asking);
        if (!online) throw std::runtime_error(("Exception: " + offline).toStdString());
        auto running = sync->synchronize();
        result = co_await std::move(running);
    } catch (const std::exception& error) {
        failure = errorDisplayText(error, WidgetLanguage::of(this));
    }
    if (!guard) co_return;
    if (result) {
        AppToast::show(this, texts.fullSyncSummary(*result),
                       result->failed > 0 || result->conflicts > 0 ? ToastKind::warning : ToastKind::success);
    } else {
        AppToast::show(this, texts.fullSyncFailed() + failure, ToastKind::warning);
    }
    _syncing = false;
    rebuild();
}

QCoro::Task<> SettingsPage::refreshCatalog() {
    if (_refreshingCatalog) co_return;
    const PageGuard guard(this);
    const SettingsTexts texts(this);
    _refreshingCatalog = true;
    rebuild();
    std::shared_ptr<PosBootstrapController> context = _s.context;
    std::optional<QString> failure;
    try {
        auto refreshing = context->refreshCatalog();
        co_await std::move(refreshing);
    } catch (const std::exception& error) {
        failure = errorDisplayText(error, WidgetLanguage::of(this));
    }
    if (!guard) co_return;
    if (failure)
        AppToast::show(this, texts.catalogUpdateFailed() + *failure, ToastKind::failure);
    else
        AppToast::show(this, texts.catalogUpdated(), ToastKind::success);
    _refreshingCatalog = false;
    rebuild();
}

QCoro::Task<> SettingsPage::signOut() {
    const PageGuard guard(this);
    const SettingsTexts texts(this);
    const SettingsServices s = _s;
    auto counting = s.auth->unsyncedOperationCount();
    const int unsynced = co_await std::move(counting);
    if (!guard) co_return;
    const QString message = unsynced < 1 ? texts.posSessionWillEnd() : texts.unsyncedBeforeSignOut(unsynced);
    ConfirmDialogOptions options;
    options.confirmLabel = texts.settingsSignOut();
    options.destructive = true;
    auto asking = showAppConfirmDialog(this, message, texts.settingsSignOut(), options);
    const std::optional<bool> answer = co_await std::move(asking);
    if (answer != true || !guard) co_return;
    auto clearing = s.activeEmployee->clear();
    co_await std::move(clearing);
    auto signingOut = s.auth->logout();
    co_await std::move(signingOut);
    if (s.session) s.session->invalidate();
    if (!guard) co_return;
    if (RouterView* router = RouterView::of(this)) router->go(RoutePaths::login);
}

} // namespace tpos
