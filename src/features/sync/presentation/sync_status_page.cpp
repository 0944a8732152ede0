#include "features/sync/presentation/sync_status_page.h"

#include "core/errors/app_exception.h"
#include "core/localization/translation_table.h"
#include "core/money/fils_money.h"
#include "core/utils/detached_task.h"
#include "features/sync/application/conflict_comparison.h"
#include "features/sync/application/queue_entry_loss.h"
#include "features/sync/application/sync_status_controller.h"
#include "features/sync/presentation/sync_texts.h"
#include "shared/ui/router/page_guard.h"
#include "shared/ui/theme/app_theme.h"
#include "shared/ui/widgets/app_badge.h"
#include "shared/ui/widgets/app_button.h"
#include "shared/ui/widgets/app_card.h"
#include "shared/ui/widgets/app_confirm_dialog.h"
#include "shared/ui/widgets/app_error.h"
#include "shared/ui/widgets/app_icons.h"
#include "shared/ui/widgets/app_loading.h"
#include "shared/ui/widgets/app_toast.h"
#include "shared/ui/widgets/bidi_text.h"
#include "shared/ui/widgets/page_parts.h"
#include "shared/ui/widgets/pos_scaffold.h"
#include "shared/ui/widgets/pos_topbar.h"
#include "shared/ui/widgets/widget_language.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace tpos {

namespace {

// The metrics share one row from this width; a conflict shows both versions side by side from 700.
constexpr int metricsRowFrom = 560;
constexpr int versionsSideBySideFrom = 700;

QWidget* syncIconCircle(AppGlyph glyph, AppTheme::Tone tone, QWidget* parent) {
    auto* mark = new QLabel(parent);
    mark->setAlignment(Qt::AlignCenter);
    mark->setPixmap(AppIcons::glyph(glyph, AppTheme::color(tone)).pixmap(26, 26));
    AppTheme::setSurface(mark, AppTheme::Surface::toneCircle);
    AppTheme::setTone(mark, tone);
    AppTheme::setRound(mark, 48);
    return mark;
}

QString syncTimeText(const UtcTime& time) {
    return time.toLocal().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

QString prettyJson(const Json& value) {
    return QString::fromStdString(value.dump(2));
}

QWidget* syncPayloadPanel(const QString& title, const Json& payload, QWidget* parent) {
    auto* panel = new QFrame(parent);
    panel->setObjectName(QStringLiteral("SyncPayloadPanel"));
    AppTheme::setSurface(panel, AppTheme::Surface::codePanel);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->addWidget(PageParts::heading(title, panel, AppTheme::TextRole::body));
    auto* text = new QLabel(prettyJson(payload), panel);
    text->setObjectName(QStringLiteral("SyncPayloadText"));
    text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    text->setLayoutDirection(Qt::LeftToRight);
    text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    text->setWordWrap(true);
    layout->addWidget(text);
    return panel;
}

struct StatusLook {
    QString label;
    AppTheme::Tone tone;
    AppGlyph glyph;
};

StatusLook statusLook(SyncStatus status, const SyncTexts& texts) {
    switch (status) {
    case SyncStatus::pending: return {texts.statusPending(), AppTheme::Tone::info, AppGlyph::clock};
    case SyncStatus::syncing: return {texts.statusSending(), AppTheme::Tone::primary, AppGlyph::sync};
    case SyncStatus::synced: return {texts.statusSynced(), AppTheme::Tone::success, AppGlyph::cloudCheck};
    case SyncStatus::failed: return {texts.statusFailed(), AppTheme::Tone::error, AppGlyph::errorOutline};
    case SyncStatus::conflict: return {texts.statusConflict(), AppTheme::Tone::warning, AppGlyph::warning};
    case SyncStatus::blocked: return {texts.statusBlocked(), AppTheme::Tone::error, AppGlyph::warning};
    }
    return {texts.statusPending(), AppTheme::Tone::info, AppGlyph::clock};
}

} // namespace

SyncStatusPage::SyncStatusPage(std::shared_ptr<SyncStatusController> controller, QWidget* parent)
    : QWidget(parent), _controller(std::move(controller)) {
    setObjectName(QStringLiteral("SyncStatusPage"));
    const AppLocalizations shared = WidgetLanguage::texts(this);
    const SyncTexts texts(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* refresh = new QToolButton(this);
    refresh->setObjectName(QStringLiteral("SyncRefresh"));
    refresh->setIcon(AppIcons::glyph(AppGlyph::refresh, AppTheme::color(AppTheme::Tone::primary)));
    refresh->setIconSize(QSize(22, 22));
    refresh->setMinimumSize(44, 44);
    refresh->setAutoRaise(true);
    refresh->setToolTip(texts.refreshStatus());
    connect(refresh, &QToolButton::clicked, this, [this] { reload(); });
    _refresh = refresh;
    auto* topbar = new PosTopbar(shared.sync(), {refresh}, true, {}, this);
    QScrollArea* scroll = PageParts::scrollingColumn(this, &_column);
    layout->addWidget(new PosScaffold(scroll, topbar, {}, this));

    _reload = new QTimer(this);
    _reload->setInterval(reloadIntervalMillis);
    connect(_reload, &QTimer::timeout, this, &SyncStatusPage::reloadTick);
    _reload->start();
    connect(_controller.get(), &StateNotifierBase::changed, this, &SyncStatusPage::rebuild);
    rebuild();
    reload();
}

void SyncStatusPage::reload() {
    std::weak_ptr<SyncStatusController> weak = _controller;
    runDetached(QStringLiteral("sync_page.reload"), [weak]() -> QCoro::Task<> {
        if (auto controller = weak.lock()) co_await controller->refresh();
    });
}

void SyncStatusPage::reloadTick() {
    const SyncDashboardValue& state = _controller->state();
    if (state.hasValue() && state.value()->syncing) return;
    reload();
}

void SyncStatusPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int width = event->size().width();
    const auto band = [](int w) { return (w >= metricsRowFrom) + (w >= versionsSideBySideFrom + 120); };
    if (band(width) != band(_builtWidth)) rebuild();
}

void SyncStatusPage::rebuild() {
    PageParts::clear(_column);
    _builtWidth = width();
    const SyncTexts texts(this);
    const SyncDashboardValue& state = _controller->state();
    _refresh->setEnabled(!state.isLoading());
    if (!state.hasValue()) {
        if (state.hasError()) {
            _column->addWidget(new AppError(
                                   state.errorMessage(), [this] { reload(); }, this),
                               1);
        } else {
            _column->addWidget(new AppLoading({}, this), 1);
        }
        return;
    }
    const SyncDashboardState& dashboard = *state.value();
    const bool syncing = dashboard.syncing;
    _column->addWidget(connectionCard(syncing, dashboard.isOnline, dashboard.lastSyncAt));
    _column->addWidget(metricCards(texts, dashboard));
    _column->addWidget(syncButton(texts, dashboard));

    if (!dashboard.conflicts.empty()) {
        _column->addWidget(PageParts::heading(texts.conflictsHeading(), this));
        _column->addWidget(PageParts::note(texts.conflictsHint(), this));
        for (const SyncConflictRecord& conflict : dashboard.conflicts)
            _column->addWidget(conflictCard(conflict, syncing));
    }

    auto* queueHeader = new QHBoxLayout;
    queueHeader->addWidget(PageParts::heading(texts.queueHeading(), this));
    auto* total = new AppBadge(QString::number(dashboard.entries.size()),
                               AppTheme::color(AppTheme::Tone::primary), std::nullopt, this);
    total->setObjectName(QStringLiteral("SyncQueueTotal"));
    queueHeader->addWidget(total);
    queueHeader->addStretch(1);
    _column->addLayout(queueHeader);
    if (dashboard.entries.empty()) {
        _column->addWidget(emptyQueue(texts));
    } else {
        const std::size_t shown = std::min<std::size_t>(dashboard.entries.size(), maxQueueCards);
        for (std::size_t i = 0; i < shown; ++i)
            _column->addWidget(queueCard(dashboard.entries[i], syncing));
    }
    _column->addStretch(1);
}

// The three counts: waiting, failed and in conflict; side by side from metricsRowFrom.
QWidget* SyncStatusPage::metricCards(const SyncTexts& texts, const SyncDashboardState& dashboard) {
    auto* metrics = new QWidget(this);
    QBoxLayout* metricLayout = width() >= metricsRowFrom ? static_cast<QBoxLayout*>(new QHBoxLayout(metrics))
                                                         : static_cast<QBoxLayout*>(new QVBoxLayout(metrics));
    metricLayout->setContentsMargins(0, 0, 0, 0);
    metricLayout->setSpacing(12);
    const struct {
        const char* name;
        AppGlyph glyph;
        QString label;
        int count;
        AppTheme::Tone tone;
    } metricRows[] = {
        {"SyncPendingCount", AppGlyph::clock, texts.pendingMetric(), dashboard.pendingCount(),
         AppTheme::Tone::info},
        {"SyncFailedCount", AppGlyph::errorOutline, texts.failedMetric(), dashboard.failedCount(),
         AppTheme::Tone::error},
        {"SyncConflictCount", AppGlyph::warning, texts.conflictsMetric(), dashboard.conflictCount(),
         AppTheme::Tone::warning},
    };
    for (const auto& metric : metricRows) {
        auto* body = new QWidget(metrics);
        auto* row = new QHBoxLayout(body);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(syncIconCircle(metric.glyph, metric.tone, body));
        auto* label = new QLabel(metric.label, body);
        label->setWordWrap(true);
        row->addWidget(label, 1);
        auto* count = new QLabel(QString::number(metric.count), body);
        count->setObjectName(QString::fromLatin1(metric.name));
        AppTheme::setTextRole(count, AppTheme::TextRole::headline);
        AppTheme::setTone(count, metric.tone);
        row->addWidget(count);
        metricLayout->addWidget(new AppCard(body, 14, {}, std::nullopt, metrics), 1);
    }
    return metrics;
}

// "Sync now" while online and idle; otherwise it says why it does nothing.
QWidget* SyncStatusPage::syncButton(const SyncTexts& texts, const SyncDashboardState& dashboard) {
    const bool syncing = dashboard.syncing;
    const QString syncLabel =
        syncing ? texts.running() : (dashboard.isOnline ? texts.syncNow() : texts.connectionUnavailable());
    std::function<void()> syncAction;
    if (dashboard.isOnline && !syncing) {
        syncAction = [this] {
            const std::shared_ptr<SyncStatusController> controller = _controller;
            runDetached(QStringLiteral("sync_page.sync_now"), [this, controller]() -> QCoro::Task<> {
                auto task = run([controller]() { return controller->syncNow(); });
                co_await std::move(task);
            });
        };
    }
    auto* button = new AppButton(syncLabel, syncAction, AppButtonVariant::primary, AppButtonSize::large,
                                 AppGlyph::sync, true, this);
    button->setObjectName(QStringLiteral("SyncNowButton"));
    button->setBusy(syncing);
    return button;
}

QWidget* SyncStatusPage::emptyQueue(const SyncTexts& texts) {
    auto* empty = new QWidget(this);
    empty->setObjectName(QStringLiteral("SyncQueueEmpty"));
    auto* emptyLayout = new QVBoxLayout(empty);
    auto* icon = new QLabel(empty);
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(AppIcons::glyph(AppGlyph::inbox, AppTheme::color(AppTheme::Tone::muted)).pixmap(48, 48));
    emptyLayout->addWidget(icon);
    auto* title = PageParts::heading(texts.queueEmptyTitle(), empty, AppTheme::TextRole::titleSmall);
    title->setAlignment(Qt::AlignCenter);
    emptyLayout->addWidget(title);
    auto* message = PageParts::note(texts.queueEmptyMessage(), empty);
    message->setAlignment(Qt::AlignCenter);
    emptyLayout->addWidget(message);
    return empty;
}

QWidget* SyncStatusPage::connectionCard(bool syncing, bool online, const std::optional<UtcTime>& lastSync) {
    const SyncTexts texts(this);
    auto* body = new QWidget(this);
    auto* row = new QHBoxLayout(body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(14);
    const AppGlyph glyph = syncing ? AppGlyph::sync : (online ? AppGlyph::cloudCheck : AppGlyph::cloudOff);
    const AppTheme::Tone tone =
        syncing ? AppTheme::Tone::info : (online ? AppTheme::Tone::success : AppTheme::Tone::warning);
    row->addWidget(syncIconCircle(glyph, tone, body));
    auto* text = new QVBoxLayout;
    auto* status = PageParts::heading(
        syncing ? texts.synchronizing() : (online ? texts.connected() : texts.workingOffline()), body);
    status->setObjectName(QStringLiteral("SyncConnectionStatus"));
    AppTheme::setTone(status, tone);
    text->addWidget(status);
    auto* last = PageParts::note(lastSync ? texts.lastSync() + QStringLiteral(": ") +
                                                leftToRightIsland(syncTimeText(*lastSync))
                                          : texts.noSuccessfulSync(),
                                 body);
    last->setObjectName(QStringLiteral("SyncLastSync"));
    text->addWidget(last);
    row->addLayout(text, 1);
    return new AppCard(body, 16, {}, std::nullopt, this);
}

QWidget* SyncStatusPage::conflictCard(const SyncConflictRecord& conflict, bool syncing) {
    const SyncTexts texts(this);
    auto* body = new QWidget(this);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto* header = new QHBoxLayout;
    auto* mark = new QLabel(body);
    mark->setPixmap(
        AppIcons::glyph(AppGlyph::warning, AppTheme::color(AppTheme::Tone::warning)).pixmap(22, 22));
    header->addWidget(mark);
    header->addWidget(
        PageParts::heading(entityLabel(conflict.entityType, texts), body, AppTheme::TextRole::titleSmall), 1);
    const QStringList changed = ConflictComparison::changedFields(conflict);
    auto* count = new AppBadge(texts.changedFieldsCount(static_cast<int>(changed.size())),
                               AppTheme::color(AppTheme::Tone::warning), std::nullopt, body);
    count->setObjectName(QStringLiteral("SyncChangedCount"));
    header->addWidget(count);
    column->addLayout(header);
    auto* fields =
        PageParts::note(changed.isEmpty() ? texts.noFieldDetails()
                                          : texts.changedFields() + QStringLiteral(": ") +
                                                changed.mid(0, maxNamedFields)
                                                    .join(TranslationTable::screenText(
                                                        screenKey("kitListSeparator"), texts.languageCode())),
                        body);
    fields->setObjectName(QStringLiteral("SyncChangedFields"));
    column->addWidget(fields);
    QBoxLayout* versions = width() >= versionsSideBySideFrom + 120
                               ? static_cast<QBoxLayout*>(new QHBoxLayout)
                               : static_cast<QBoxLayout*>(new QVBoxLayout);
    versions->setSpacing(10);
    versions->addWidget(syncPayloadPanel(texts.deviceVersion(), conflict.clientPayload, body), 1);
    versions->addWidget(syncPayloadPanel(texts.serverVersion(), conflict.serverPayload, body), 1);
    column->addLayout(versions);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(10);
    const auto action = [this, conflict, syncing](const char* strategy) -> std::function<void()> {
        if (syncing) return {};
        const QString chosen = QString::fromLatin1(strategy);
        return [this, conflict, chosen] {
            runDetached(QStringLiteral("sync_page.resolve"), [this, conflict, chosen]() -> QCoro::Task<> {
                if (chosen == QLatin1String("manual")) {
                    co_await manualResolution(conflict);
                } else {
                    co_await resolve(conflict, chosen, std::nullopt);
                }
            });
        };
    };
    auto* server = new AppButton(texts.useServer(), action("server_wins"), AppButtonVariant::outline,
                                 AppButtonSize::small, AppGlyph::cloudCheck, false, body);
    server->setObjectName(QStringLiteral("SyncUseServer"));
    auto* device = new AppButton(texts.useDevice(), action("client_wins"), AppButtonVariant::outline,
                                 AppButtonSize::small, AppGlyph::handheld, false, body);
    device->setObjectName(QStringLiteral("SyncUseDevice"));
    auto* manual = new AppButton(texts.manualResolution(), action("manual"), AppButtonVariant::soft,
                                 AppButtonSize::small, AppGlyph::document, false, body);
    manual->setObjectName(QStringLiteral("SyncManualResolution"));
    actions->addWidget(server);
    actions->addWidget(device);
    actions->addWidget(manual);
    actions->addStretch(1);
    column->addLayout(actions);
    QColor border = AppTheme::color(AppTheme::Tone::warning);
    border.setAlphaF(0.45);
    auto* card = new AppCard(body, 16, {}, border, this);
    card->setObjectName(QStringLiteral("SyncConflictCard"));
    return card;
}

QWidget* SyncStatusPage::queueCard(const OfflineQueueEntry& entry, bool syncing) {
    const SyncTexts texts(this);
    const StatusLook look = statusLook(entry.status, texts);
    auto* body = new QWidget(this);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* header = new QHBoxLayout;
    auto* mark = new QLabel(body);
    mark->setPixmap(AppIcons::glyph(look.glyph, AppTheme::color(look.tone)).pixmap(22, 22));
    header->addWidget(mark);
    auto* title = PageParts::heading(operationLabel(entry.operation, texts) + QStringLiteral(" • ") +
                                         entityLabel(entry.entityType, texts),
                                     body, AppTheme::TextRole::bodyLarge);
    title->setObjectName(QStringLiteral("SyncQueueTitle"));
    header->addWidget(title, 1);
    auto* badge = new AppBadge(look.label, AppTheme::color(look.tone), std::nullopt, body);
    badge->setObjectName(QStringLiteral("SyncQueueStatus"));
    header->addWidget(badge);
    column->addLayout(header);
    // Attempts count failed sends: an entry never tried, or taken by the server, has none to show.
    if (entry.attempts > 0 && entry.status != SyncStatus::synced) {
        QLabel* attempts =
            PageParts::note(texts.attempts() + QStringLiteral(": ") + QString::number(entry.attempts), body);
        attempts->setObjectName(QStringLiteral("SyncQueueAttempts"));
        column->addWidget(attempts);
    }
    if (entry.errorMessage && !entry.errorMessage->trimmed().isEmpty()) {
        auto* error = PageParts::note(*entry.errorMessage, body, AppTheme::Tone::error);
        error->setObjectName(QStringLiteral("SyncQueueError"));
        column->addWidget(error);
    }
    const SyncStatus status = entry.status;
    if (status == SyncStatus::conflict) {
        column->addWidget(PageParts::note(texts.resolveConflictFirst(), body, AppTheme::Tone::warning));
    } else if ((status == SyncStatus::pending && entry.attempts > 0) || status == SyncStatus::failed ||
               status == SyncStatus::blocked) {
        // Retry where a send failed; an entry waiting for its first send goes with the next run.
        auto* actions = new QHBoxLayout;
        const QString id = entry.id;
        std::function<void()> retry;
        if (!syncing) {
            retry = [this, id] {
                const std::shared_ptr<SyncStatusController> controller = _controller;
                runDetached(QStringLiteral("sync_page.retry"), [this, controller, id]() -> QCoro::Task<> {
                    auto task = run([controller, id]() { return controller->retryItem(id); });
                    co_await std::move(task);
                });
            };
        }
        auto* retryButton = new AppButton(texts.retryOperation(), retry, AppButtonVariant::outline,
                                          AppButtonSize::small, AppGlyph::refresh, false, body);
        retryButton->setObjectName(QStringLiteral("SyncRetry"));
        actions->addWidget(retryButton);
        if (status != SyncStatus::pending) {
            std::function<void()> remove;
            if (!syncing) {
                remove = [this, entry] {
                    runDetached(QStringLiteral("sync_page.discard"),
                                [this, entry]() -> QCoro::Task<> { co_await discard(entry); });
                };
            }
            auto* deleteButton = new AppButton(texts.deleteOperation(), remove, AppButtonVariant::danger,
                                               AppButtonSize::small, AppGlyph::close, false, body);
            deleteButton->setObjectName(QStringLiteral("SyncDelete"));
            actions->addWidget(deleteButton);
        }
        actions->addStretch(1);
        column->addLayout(actions);
    }
    auto* card = new AppCard(body, 14, {}, std::nullopt, this);
    card->setObjectName(QStringLiteral("SyncQueueCard"));
    card->setProperty("entryId", entry.id);
    return card;
}

QCoro::Task<> SyncStatusPage::run(std::function<QCoro::Task<>()> action) {
    const PageGuard guard(this);
    const QString language = WidgetLanguage::of(this);
    std::optional<QString> failure;
    try {
        auto task = action();
        co_await std::move(task);
    } catch (const AppException& error) {
        const SyncTexts texts(WidgetLanguage::of(guard ? this : nullptr));
        if (error.code() == SyncStatusController::discardNeedsSettingsAccess) {
            failure = texts.deleteNeedsSettings();
        } else if (error.code() == SyncStatusController::resolveNeedsSettingsAccess) {
            failure = texts.resolveNeedsSettings();
        } else {
            failure = errorDisplayText(error, language);
        }
    } catch (const std::exception& error) {
        failure = errorDisplayText(error, language);
    }
    if (!failure || !guard) co_return;
    QString text = *failure;
    const qsizetype at = text.indexOf(QLatin1String("Exception: "));
    if (at >= 0) text.remove(at, 11);
    AppToast::show(this, text, ToastKind::failure);
}

QCoro::Task<> SyncStatusPage::discard(OfflineQueueEntry entry) {
    const PageGuard guard(this);
    const SyncTexts texts(this);
    ConfirmDialogOptions options;
    const bool loses = QueueEntryLoss::of(entry).needsSettingsApproval();
    if (loses) {
        options.destructive = true;
        options.confirmLabel = texts.deleteForGood();
    }
    auto asking = showAppConfirmDialog(this, discardMessage(entry, texts), texts.deleteTitle(), options);
    const std::optional<bool> confirmed = co_await std::move(asking);
    if (!guard || confirmed != true) co_return;
    const std::shared_ptr<SyncStatusController> controller = _controller;
    const QString id = entry.id;
    auto task = run([controller, id]() { return controller->discardItem(id); });
    co_await std::move(task);
}

QCoro::Task<> SyncStatusPage::resolve(SyncConflictRecord conflict, QString strategy,
                                      std::optional<Json> payload) {
    const PageGuard guard(this);
    const SyncTexts texts(this);
    const QString title = strategy == QLatin1String("server_wins")   ? texts.useServerVersion()
                          : strategy == QLatin1String("client_wins") ? texts.useDeviceVersion()
                                                                     : texts.applyManual();
    auto asking = showAppConfirmDialog(this, texts.resolveMessage(), title);
    const std::optional<bool> confirmed = co_await std::move(asking);
    if (!guard || confirmed != true) co_return;
    const std::shared_ptr<SyncStatusController> controller = _controller;
    auto task = run([controller, conflict, strategy, payload]() {
        return controller->resolveConflict(conflict, strategy, payload);
    });
    co_await std::move(task);
}

QCoro::Task<> SyncStatusPage::manualResolution(SyncConflictRecord conflict) {
    const PageGuard guard(this);
    auto editing = showManualConflictDialog(this, conflict);
    const std::optional<Json> payload = co_await std::move(editing);
    if (!guard || !payload) co_return;
    co_await resolve(std::move(conflict), QStringLiteral("manual"), payload);
}

QString SyncStatusPage::entityLabel(const QString& type, const SyncTexts& texts) {
    // Named in the screen's language; the terminal's own "pos_" types read like the plain ones.
    QString key = type.trimmed().toLower();
    if (key == QLatin1String("pos_customer")) key = QStringLiteral("customer");
    if (key == QLatin1String("invoice") || key == QLatin1String("pos_invoice")) return texts.entityInvoice();
    if (key == QLatin1String("product")) return texts.entityProduct();
    if (key == QLatin1String("category")) return texts.entityCategory();
    if (key == QLatin1String("payment")) return texts.entityPayment();
    if (key == QLatin1String("shift") || key == QLatin1String("pos_shift")) return texts.entityShift();
    if (key == QLatin1String("employee")) return texts.entityEmployee();
    if (key == QLatin1String("customer")) return texts.entityCustomer();
    if (key == QLatin1String("inventory_transaction") || key == QLatin1String("stock_movement"))
        return texts.entityStockMovement();
    if (key == QLatin1String("coupon_redemption")) return texts.entityCouponRedemption();
    return texts.isArabic() ? type : QString(type).replace(QLatin1Char('_'), QLatin1Char(' '));
}

QString SyncStatusPage::operationLabel(const QString& operation, const SyncTexts& texts) {
    const QString key = operation.trimmed().toLower();
    if (key == QLatin1String("create")) return texts.operationCreate();
    if (key == QLatin1String("update")) return texts.operationUpdate();
    if (key == QLatin1String("delete")) return texts.operationDelete();
    if (key == QLatin1String("sync")) return texts.operationSync();
    if (key == QLatin1String("open")) return texts.operationOpen();
    if (key == QLatin1String("close")) return texts.operationClose();
    if (key == QLatin1String("refund")) return texts.operationRefund();
    if (key == QLatin1String("void")) return texts.operationVoid();
    return operation;
}

QString SyncStatusPage::discardMessage(const OfflineQueueEntry& entry, const SyncTexts& texts) {
    const QueueEntryLoss loss = QueueEntryLoss::of(entry);
    const QString reference = leftToRightIsland(loss.reference);
    const QString amount =
        loss.amountFils ? texts.money(*loss.amountFils) : leftToRightIsland(QStringLiteral("-"));
    QString what;
    switch (loss.kind) {
    case QueueEntryLoss::Kind::sale: what = texts.lossSale(reference, amount); break;
    case QueueEntryLoss::Kind::voidSale: what = texts.lossVoid(reference); break;
    case QueueEntryLoss::Kind::refund: what = texts.lossRefund(amount, reference); break;
    case QueueEntryLoss::Kind::paymentChange: what = texts.lossPaymentChange(reference); break;
    case QueueEntryLoss::Kind::other:
        return texts.deleteMessage() + QStringLiteral("\n") + operationLabel(entry.operation, texts) +
               QStringLiteral(" • ") + entityLabel(entry.entityType, texts);
    }
    return texts.lossMessage(what);
}

ManualConflictDialog::ManualConflictDialog(const SyncConflictRecord& conflict, QWidget* context)
    : AppDialog(SyncTexts(context).manualTitle(), context) {
    setObjectName(QStringLiteral("ManualConflictDialog"));
    const SyncTexts texts(context);
    const AppLocalizations shared = WidgetLanguage::texts(context);
    addText(texts.manualHint());
    _editor = new QPlainTextEdit(this);
    _editor->setObjectName(QStringLiteral("ManualConflictEditor"));
    _editor->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    _editor->setLayoutDirection(Qt::LeftToRight);
    _editor->setPlainText(QString::fromStdString(ConflictComparison::manualStartingPoint(conflict).dump(2)));
    const int line = _editor->fontMetrics().lineSpacing();
    _editor->setMinimumHeight(line * 12 + 16);
    _editor->setMaximumHeight(line * 24 + 16);
    _editor->setMinimumWidth(460);
    contentLayout()->addWidget(_editor);
    QTimer::singleShot(0, _editor, [editor = _editor] { editor->setFocus(Qt::OtherFocusReason); });
    // A refused text is told above the buttons; an edit takes the reason away.
    connect(_editor, &QPlainTextEdit::textChanged, this, [this] { setRefusal({}); });
    QPushButton* cancel = addAction(shared.cancel(), QStringLiteral("text"));
    QPushButton* apply = addAction(texts.applyVersion(), QStringLiteral("primary"));
    apply->setObjectName(QStringLiteral("ManualConflictApply"));
    connect(cancel, &QAbstractButton::clicked, this, [this] { reject(); });
    connect(apply, &QAbstractButton::clicked, this, [this] { submit(); });
}

QString ManualConflictDialog::errorText() const {
    return refusal();
}

void ManualConflictDialog::submit() {
    // A button's slot: whatever the typed text does to the parser stays here as a refusal.
    try {
        *_result = ConflictComparison::parseManualPayload(_editor->toPlainText());
    } catch (const std::exception& error) {
        setRefusal(errorDisplayText(error, WidgetLanguage::of(this)), _editor);
        return;
    }
    accept();
}

QCoro::Task<std::optional<Json>> showManualConflictDialog(QWidget* context, SyncConflictRecord conflict) {
    auto* dialog = new ManualConflictDialog(conflict, context);
    const std::shared_ptr<std::optional<Json>> result = dialog->resultHolder();
    const int code = co_await awaitDialog(dialog);
    if (code != AppDialog::Accepted) co_return std::nullopt;
    co_return *result;
}

} // namespace tpos
