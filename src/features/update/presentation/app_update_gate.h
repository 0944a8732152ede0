#pragma once

#include "core/update/app_update_info.h"

#include <qcorotask.h>

#include <QWidget>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QTimer;

namespace tpos {

class AppDialog;
class AppUpdateService;
class PatchUpdateService;

// Placed once around everything the router shows. Shows its child unchanged and decides in the
// background when the update check runs: after the first frame, on every return to the foreground,
// 20 s after a failed or offline check and 900 s after any other, with no timer after a mandatory
// update or a required patch. It offers an optional update once per release while the program runs.
class AppUpdateGate : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds retryDelay{20};
    static constexpr std::chrono::seconds regularDelay{900};

    AppUpdateGate(std::shared_ptr<AppUpdateService> updates, std::shared_ptr<PatchUpdateService> patches,
                  QWidget* child, QWidget* parent = nullptr);

    // What "Close and reopen the app" does; quits the event loop by default.
    void setCloseApplication(std::function<void()> close) { _closeApplication = std::move(close); }

    QWidget* child() const { return _child; }
    bool isChecking() const { return _isChecking; }
    bool isDialogOpen() const { return _isDialogOpen; }
    // The delay of the pending next check, if one is pending.
    std::optional<std::chrono::milliseconds> nextCheckDelay() const;
    std::optional<QString> dismissedRelease() const { return _dismissedRelease; }

    // Runs one check now (the timers and the lifecycle call this too).
    QCoro::Task<> checkForUpdate();
    // The version label: "-" without a version, "version+build" with a build, else the version.
    static QString versionLabel(const QString& version, const QString& build);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QString text(const QString& key) const;
    QString languageCode() const;
    void scheduleCheck(std::chrono::milliseconds delay);
    void startCheck();
    void onApplicationStateChanged(Qt::ApplicationState state);
    AppDialog* buildUpdateDialog(const AppUpdateInfo& info);
    AppDialog* buildRequiredPatchDialog();

    std::shared_ptr<AppUpdateService> _updates;
    std::shared_ptr<PatchUpdateService> _patches;
    QWidget* _child = nullptr;
    std::function<void()> _closeApplication;
    QTimer* _nextCheck = nullptr;
    bool _isChecking = false;
    bool _isDialogOpen = false;
    bool _started = false;
    Qt::ApplicationState _lastState = Qt::ApplicationActive;
    std::optional<QString> _dismissedRelease;
};

} // namespace tpos
