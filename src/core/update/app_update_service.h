#pragma once

#include "core/update/app_update_info.h"
#include "core/utils/json.h"
#include "core/utils/provider_container.h"

#include <qcorotask.h>

#include <QNetworkAccessManager>
#include <QStringList>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace tpos {

class AppStorage;

// Asks the vendor's server whether a newer build exists, with an HTTP client of its own (not the
// back-office client: no shared headers or token). Every collaborator is replaceable for tests.
class AppUpdateService {
public:
    static constexpr const char* endpointPath = "/api/app/updates/check";
    static constexpr const char* installationIdKey = "tarvelo_app_installation_id";

    struct Collaborators {
        // The update endpoint; empty disables the check.
        QUrl endpoint;
        QString channel = QStringLiteral("stable");
        int attempts = 3;
        std::chrono::milliseconds baseDelay{2000};
        // Waits between attempts (2 s after the first, 4 s after the second).
        std::function<QCoro::Task<>(std::chrono::milliseconds)> delay;
        // The current connection kinds; an empty list means unknown (the request is tried).
        std::function<QStringList()> connectionKinds;
        // Throws when the version information cannot be read.
        std::function<AppVersionInfo()> versionInfo;
        // The preferences store's text entries; without them the identifier is not kept.
        std::function<QCoro::Task<std::optional<QString>>(QString key)> readPreference;
        std::function<QCoro::Task<>(QString key, QString value)> writePreference;
        // Hands an address to the system's browser; answers whether that worked.
        std::function<bool(const QUrl&)> openUrl;
    };

    // The production collaborators for the server at `serverBaseUrl` (empty: disabled), keeping the
    // installation identifier in `storage`'s preferences.
    static Collaborators defaultCollaborators(const QString& serverBaseUrl,
                                              std::shared_ptr<AppStorage> storage = nullptr);

    explicit AppUpdateService(Collaborators collaborators);
    virtual ~AppUpdateService() = default;

    // Never fails: every error becomes a status.
    virtual QCoro::Task<AppUpdateInfo> checkForUpdate(QString languageCode);
    // Opens the download address; only https addresses are handed to the system.
    virtual bool openUpdate(const AppUpdateInfo& info);

    // The request body of a check.
    static Json requestBody(const AppVersionInfo& version, const QString& channel,
                            const QString& installationId);

    const Collaborators& collaborators() const { return _collaborators; }

private:
    QCoro::Task<AppUpdateInfo> attempt(QString languageCode, AppVersionInfo version, AppUpdateInfo base);
    QCoro::Task<QString> installationId(QString packageName);

    Collaborators _collaborators;
    QNetworkAccessManager _network;
};

extern const Provider<AppUpdateService> appUpdateServiceProvider;

} // namespace tpos
