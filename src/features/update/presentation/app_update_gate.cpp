#include "features/update/presentation/app_update_gate.h"

#include "core/localization/app_localizations.h"
#include "core/localization/ui_language.h"
#include "core/update/app_update_service.h"
#include "core/update/patch_update_service.h"
#include "core/utils/detached_task.h"
#include "shared/ui/router/page_guard.h"
#include "shared/ui/theme/app_theme.h"
#include "shared/ui/widgets/app_dialog.h"
#include "shared/ui/widgets/app_toast.h"
#include "shared/ui/widgets/widget_language.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace tpos {

namespace {
bool blank(const std::optional<QString>& text) {
    return !text || text->trimmed().isEmpty();
}
} // namespace

AppUpdateGate::AppUpdateGate(std::shared_ptr<AppUpdateService> updates,
                             std::shared_ptr<PatchUpdateService> patches, QWidget* child, QWidget* parent)
    : QWidget(parent), _updates(std::move(updates)), _patches(std::move(patches)), _child(child) {
    setObjectName(QStringLiteral("AppUpdateGate"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (_child) layout->addWidget(_child);
    _closeApplication = [] { QCoreApplication::quit(); };
    _nextCheck = new QTimer(this);
    _nextCheck->setSingleShot(true);
    connect(_nextCheck, &QTimer::timeout, this, &AppUpdateGate::startCheck);
    connect(qApp, &QGuiApplication::applicationStateChanged, this, &AppUpdateGate::onApplicationStateChanged);
}

QString AppUpdateGate::text(const QString& key) const {
    return WidgetLanguage::texts(this).t(key);
}

QString AppUpdateGate::languageCode() const {
    return WidgetLanguage::of(this);
}

std::optional<std::chrono::milliseconds> AppUpdateGate::nextCheckDelay() const {
    if (!_nextCheck->isActive()) return std::nullopt;
    return std::chrono::milliseconds(_nextCheck->interval());
}

QString AppUpdateGate::versionLabel(const QString& version, const QString& build) {
    const QString v = version.trimmed();
    const QString b = build.trimmed();
    if (v.isEmpty()) return QStringLiteral("-");
    return b.isEmpty() ? v : v + QLatin1Char('+') + b;
}

void AppUpdateGate::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (_started) return;
    _started = true;
    // After the first frame.
    QTimer::singleShot(0, this, &AppUpdateGate::startCheck);
}

void AppUpdateGate::onApplicationStateChanged(Qt::ApplicationState state) {
    const bool returned = state == Qt::ApplicationActive && _lastState != Qt::ApplicationActive;
    _lastState = state;
    if (!returned || !_started) return;
    _nextCheck->stop();
    startCheck();
}

void AppUpdateGate::startCheck() {
    runDetached(QStringLiteral("update.gate"), [this] { return checkForUpdate(); });
}

void AppUpdateGate::scheduleCheck(std::chrono::milliseconds delay) {
    if (_isDialogOpen) return;
    _nextCheck->start(delay);
}

QCoro::Task<> AppUpdateGate::checkForUpdate() {
    if (_isChecking || _isDialogOpen) co_return;
    const PageGuard guard(this);
    _isChecking = true;
    _nextCheck->stop();
    const AppUpdateInfo info = co_await _updates->checkForUpdate(languageCode());
    if (!guard) co_return;
    if (info.status == AppUpdateStatus::failed || info.status == AppUpdateStatus::offline) {
        scheduleCheck(retryDelay);
        _isChecking = false;
        co_return;
    }
    try {
        if (info.status != AppUpdateStatus::available) {
            const PatchUpdateResult patch =
                co_await _patches->checkAndDownload(info.patchEnabled, info.patchTrack);
            if (!guard) co_return;
            if (patch == PatchUpdateResult::readyToRestart) {
                if (info.patchMandatory) {
                    co_await awaitDialog(buildRequiredPatchDialog());
                    if (guard) _isChecking = false;
                    co_return;
                }
                AppToast::show(this, text(QStringLiteral("patchReadyBackground")), ToastKind::success);
            }
            scheduleCheck(regularDelay);
            _isChecking = false;
            co_return;
        }
        const QString release = info.latestVersion.value_or(QString()) + QLatin1Char('+') +
                                info.latestBuildNumber.value_or(QString());
        if (!info.mandatory && _dismissedRelease == release) {
            scheduleCheck(regularDelay);
            _isChecking = false;
            co_return;
        }
        _isDialogOpen = true;
        co_await awaitDialog(buildUpdateDialog(info));
        if (!guard) co_return;
        _isDialogOpen = false;
        if (info.mandatory) {
            // The next check comes with the next return to the foreground.
            _isChecking = false;
            co_return;
        }
        _dismissedRelease = release;
        scheduleCheck(regularDelay);
        _isChecking = false;
    } catch (...) {
        // No timer: the next check comes with the next return to the foreground.
        if (guard) {
            _isChecking = false;
            _isDialogOpen = false;
        }
        throw;
    }
}

AppDialog* AppUpdateGate::buildUpdateDialog(const AppUpdateInfo& info) {
    auto* dialog = new AppDialog(text(QStringLiteral("updateAvailable")), this);
    dialog->setObjectName(QStringLiteral("UpdateDialog"));
    dialog->setDismissible(!info.mandatory);
    QString summary = text(QStringLiteral("updateVersionSummary"));
    summary.replace(QLatin1String("{current}"), versionLabel(info.currentVersion, info.currentBuildNumber));
    summary.replace(QLatin1String("{latest}"), versionLabel(info.latestVersion.value_or(QString()),
                                                            info.latestBuildNumber.value_or(QString())));
    dialog->addText(summary)->setObjectName(QStringLiteral("UpdateSummary"));
    if (info.mandatory) {
        dialog->contentLayout()->addSpacing(10);
        QLabel* hint = dialog->addText(text(QStringLiteral("mandatoryUpdateHint")));
        hint->setObjectName(QStringLiteral("UpdateMandatoryHint"));
        AppTheme::setWeight(hint, AppTheme::Weight::heavy);
    }
    const bool arabic = languageCode() == QLatin1String("ar");
    const std::optional<QString>& preferred = arabic ? info.releaseNotesAr : info.releaseNotesEn;
    const std::optional<QString>& other = arabic ? info.releaseNotesEn : info.releaseNotesAr;
    const std::optional<QString> notes = blank(preferred) ? other : preferred;
    if (!blank(notes)) {
        dialog->contentLayout()->addSpacing(12);
        dialog->addText(notes->trimmed())->setObjectName(QStringLiteral("UpdateReleaseNotes"));
    }
    if (!info.mandatory) {
        QPushButton* later = dialog->addAction(text(QStringLiteral("later")), QStringLiteral("text"));
        later->setObjectName(QStringLiteral("UpdateLater"));
        connect(later, &QPushButton::clicked, dialog, &AppDialog::reject);
    }
    QPushButton* now = dialog->addAction(text(QStringLiteral("updateNow")));
    now->setObjectName(QStringLiteral("UpdateNow"));
    now->setIcon(style()->standardIcon(info.actionType == QStringLiteral("store") ? QStyle::SP_DriveNetIcon
                                                                                  : QStyle::SP_ArrowDown));
    std::shared_ptr<AppUpdateService> updates = _updates;
    connect(now, &QPushButton::clicked, dialog, [this, dialog, updates, info] {
        const bool opened = updates->openUpdate(info);
        if (!opened) {
            AppToast::show(this, text(QStringLiteral("updateOpenFailed")), ToastKind::failure);
        } else if (!info.mandatory) {
            dialog->accept();
        }
    });
    return dialog;
}

AppDialog* AppUpdateGate::buildRequiredPatchDialog() {
    auto* dialog = new AppDialog(text(QStringLiteral("requiredPatchReadyTitle")), this);
    dialog->setObjectName(QStringLiteral("RequiredPatchDialog"));
    dialog->setDismissible(false);
    dialog->addText(text(QStringLiteral("requiredPatchReadyMessage")));
    QPushButton* close = dialog->addAction(text(QStringLiteral("closeAndReopen")));
    close->setObjectName(QStringLiteral("CloseAndReopen"));
    close->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    connect(close, &QPushButton::clicked, this, [this] { _closeApplication(); });
    return dialog;
}

} // namespace tpos
