#pragma once

#include <QString>
#include <optional>

namespace tpos {

enum class AppUpdateStatus {
    disabled, // no update endpoint configured
    offline,  // no network connection on the last attempt
    upToDate,
    available,
    failed,
};

QString appUpdateStatusName(AppUpdateStatus status);

// The outcome of one update check.
struct AppUpdateInfo {
    AppUpdateStatus status = AppUpdateStatus::failed;
    QString currentVersion;     // empty when the version information cannot be read
    QString currentBuildNumber; // empty when unreadable
    std::optional<QString> latestVersion;
    std::optional<QString> latestBuildNumber;
    std::optional<QString> downloadUrl;
    std::optional<QString> actionType; // "store" shows a store icon on the update button
    std::optional<QString> releaseNotesAr;
    std::optional<QString> releaseNotesEn;
    bool mandatory = false;
    bool patchEnabled = false;
    bool patchMandatory = false;
    QString patchTrack = QStringLiteral("stable");
};

enum class PatchUpdateResult { disabled, unavailable, upToDate, readyToRestart, failed };

// What the running program reports about itself.
struct AppVersionInfo {
    QString appName;
    QString packageName;
    QString version;
    QString buildNumber;
};

} // namespace tpos
