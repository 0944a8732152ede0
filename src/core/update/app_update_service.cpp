#include "core/update/app_update_service.h"
#include "core/update/app_version.h"

#include "core/api/api_client.h"
#include "core/errors/app_logger.h"
#include "core/storage/app_storage.h"
#include "core/update/app_update_reply.h"
#include "core/utils/bounded_json.h"
#include "core/utils/connectivity.h"
#include "core/utils/remote_url_policy.h"

#include <qcoronetworkreply.h>
#include <qcorotimer.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QTimer>

#ifndef TPOS_APP_VERSION
#define TPOS_APP_VERSION "0.0.0"
#endif
#ifndef TPOS_APP_BUILD_NUMBER
#define TPOS_APP_BUILD_NUMBER "0"
#endif

namespace tpos {

namespace {
constexpr int receiveTimeoutMillis = 30000;

// An attempt that did not produce a reply, with the reason.
struct AttemptFailed {
    AppUpdateStatus status;
};

QCoro::Task<> sleepFor(std::chrono::milliseconds delay) {
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(delay);
    co_await timer;
}

AppVersionInfo buildVersionInfo() {
    return {QCoreApplication::applicationName().isEmpty() ? QStringLiteral("tarvelo_pos")
                                                          : QCoreApplication::applicationName(),
            QStringLiteral("tarvelo_pos"), QStringLiteral(TPOS_APP_VERSION),
            QStringLiteral(TPOS_APP_BUILD_NUMBER)};
}

} // namespace

QString appVersion() {
    return QStringLiteral(TPOS_APP_VERSION);
}

AppUpdateService::Collaborators AppUpdateService::defaultCollaborators(const QString& serverBaseUrl,
                                                                       std::shared_ptr<AppStorage> storage) {
    Collaborators collaborators;
    const QString base = serverBaseUrl.trimmed();
    if (!base.isEmpty()) {
        collaborators.endpoint =
            QUrl(base.endsWith(QLatin1Char('/')) ? base.chopped(1) + QLatin1String(endpointPath)
                                                 : base + QLatin1String(endpointPath));
    }
    collaborators.delay = sleepFor;
    collaborators.connectionKinds = systemConnectionKinds;
    collaborators.versionInfo = buildVersionInfo;
    if (storage) {
        collaborators.readPreference = [storage](QString key) { return storage->getString(std::move(key)); };
        collaborators.writePreference = [storage](QString key, QString value) {
            return storage->setString(std::move(key), std::move(value));
        };
    }
    collaborators.openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    return collaborators;
}

AppUpdateService::AppUpdateService(Collaborators collaborators) : _collaborators(std::move(collaborators)) {
    _collaborators.attempts = std::max(1, _collaborators.attempts);
}

Json AppUpdateService::requestBody(const AppVersionInfo& version, const QString& channel,
                                   const QString& installationId) {
    bool numeric = false;
    const qlonglong build = version.buildNumber.toLongLong(&numeric);
    Json metadata = Json::object();
    metadata["package_name"] = version.packageName;
    metadata["installer_store"] = nullptr;
    Json body = Json::object();
    body["app_key"] = "pos";
    body["platform"] = "windows";
    body["distribution"] = "direct_msix";
    body["channel"] = channel;
    body["version"] = version.version;
    body["build_number"] = numeric ? build : 0;
    body["device_id"] = installationId;
    body["device_name"] = version.appName;
    body["os_version"] = "windows";
    body["metadata"] = metadata;
    return body;
}

QCoro::Task<QString> AppUpdateService::installationId(QString packageName) {
    const QString key = QString::fromLatin1(installationIdKey);
    const bool stores = _collaborators.readPreference && _collaborators.writePreference;
    std::optional<QString> stored;
    // Not in a conditional expression: GCC 12 miscompiles co_await inside ?:.
    if (stores) stored = co_await _collaborators.readPreference(key);
    if (stored && !stored->trimmed().isEmpty()) co_return stored->trimmed();
    const QString created = packageName + QLatin1Char('-') +
                            QString::number(QDateTime::currentMSecsSinceEpoch() * 1000) + QLatin1Char('-') +
                            QString::number(QRandomGenerator::system()->generate(), 16);
    if (stores) co_await _collaborators.writePreference(key, created);
    co_return created;
}

QCoro::Task<AppUpdateInfo> AppUpdateService::attempt(QString languageCode, AppVersionInfo version,
                                                     AppUpdateInfo base) {
    const QStringList kinds =
        _collaborators.connectionKinds ? _collaborators.connectionKinds() : QStringList{};
    if (!kinds.isEmpty() && std::all_of(kinds.begin(), kinds.end(),
                                        [](const QString& kind) { return kind == QLatin1String("none"); })) {
        throw AttemptFailed{AppUpdateStatus::offline};
    }
    const QString deviceId = co_await installationId(version.packageName);
    QNetworkRequest request(_collaborators.endpoint);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    request.setRawHeader("Accept", "application/json");
    request.setRawHeader("Accept-Language", languageCode.toUtf8());
    request.setTransferTimeout(receiveTimeoutMillis);
    const QByteArray body = jsonText(requestBody(version, _collaborators.channel, deviceId)).toUtf8();
    std::unique_ptr<QNetworkReply> reply(co_await _network.post(request, body));
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError || status < 200 || status > 299) {
        AppLogger::event(QStringLiteral("update.check_failed"),
                         {{"status", QString::number(status)}, {"error", reply->errorString()}});
        throw AttemptFailed{AppUpdateStatus::failed};
    }
    const QByteArray text = reply->readAll();
    Json parsed = Json::object(); // a reply without a body counts as an empty object
    if (!text.trimmed().isEmpty()) parsed = BoundedJson::parse(text);
    if (!parsed.is_object()) throw AttemptFailed{AppUpdateStatus::failed};
    co_return AppUpdateReply::parse(parsed, base, version.packageName);
}

QCoro::Task<AppUpdateInfo> AppUpdateService::checkForUpdate(QString languageCode) {
    AppUpdateInfo base;
    AppVersionInfo version;
    try {
        version = _collaborators.versionInfo();
    } catch (const std::exception&) {
        base.status = AppUpdateStatus::failed;
        co_return base;
    }
    base.currentVersion = version.version;
    base.currentBuildNumber = version.buildNumber;
    if (_collaborators.endpoint.isEmpty()) {
        base.status = AppUpdateStatus::disabled;
        co_return base;
    }
    AppUpdateStatus last = AppUpdateStatus::failed;
    for (int number = 1; number <= _collaborators.attempts; ++number) {
        try {
            co_return co_await attempt(languageCode, version, base);
        } catch (const AttemptFailed& failed) {
            last = failed.status;
        } catch (const std::exception&) {
            last = AppUpdateStatus::failed;
        }
        if (number < _collaborators.attempts)
            co_await _collaborators.delay(_collaborators.baseDelay * number);
    }
    base.status = last;
    co_return base;
}

bool AppUpdateService::openUpdate(const AppUpdateInfo& info) {
    const QString text = info.downloadUrl.value_or(QString()).trimmed();
    if (text.isEmpty()) return false;
    const QUrl url(text, QUrl::StrictMode);
    // Only a public https address: a reply must not make the terminal open a file, run another
    // handler or reach into the shop's network.
    if (!url.isValid() || !RemoteUrlPolicy{}.allowsUrl(url)) {
        AppLogger::event(QStringLiteral("update.open_refused"), {{"scheme", url.scheme()}});
        return false;
    }
    return _collaborators.openUrl(url);
}

const Provider<AppUpdateService> appUpdateServiceProvider{
    "appUpdateService", [](ProviderContainer& container) {
        // The server address the back-office client uses: the one built in, or a run-time override
        // held to the same rule (https, or plain http to this machine only). The preferences keep
        // the installation identifier from one check to the next.
        return std::make_shared<AppUpdateService>(AppUpdateService::defaultCollaborators(
            ApiClient::defaultBaseUrl(), container.read(appStorageProvider)));
    }};

} // namespace tpos
