#include "features/push/data/push_notification_service.h"

#include "core/errors/app_exception.h"
#include "core/errors/app_logger.h"
#include "core/utils/detached_task.h"

#include <QRandomGenerator>

namespace tpos {

namespace {

Json registrationBody(const QString& deviceId, const QString& token) {
    Json body = Json::object();
    body["device_id"] = deviceId;
    body["push_token"] = token;
    body["app_type"] = "pos";
    body["device_type"] = "windows";
    body["platform"] = "windows";
    body["language"] = "ar"; // the back-office writes its notifications in Arabic
    return body;
}

// Outside the coroutine: a braced list of literals there does not compile with our GCC.
void logUnavailable(const QString& error) {
    AppLogger::event(QStringLiteral("push.unavailable"), {{"error", error}});
}

} // namespace

PushNotificationService::PushNotificationService(std::shared_ptr<ApiClient> client,
                                                 std::shared_ptr<AppStorage> storage,
                                                 std::shared_ptr<PushMessagingClient> messaging,
                                                 std::shared_ptr<const Clock> clock)
    : _client(std::move(client)), _storage(std::move(storage)), _messaging(std::move(messaging)),
      _clock(std::move(clock)) {}

QCoro::Task<> PushNotificationService::initialize() {
    try {
        co_await _messaging->ensureInitialized();
    } catch (const std::exception& error) {
        logUnavailable(errorDisplayText(error));
        co_return;
    }
    const bool denied = co_await _messaging->requestPermissionDenied();
    if (denied) co_return;
    const std::optional<QString> token = co_await _messaging->currentToken();
    if (token && !token->isEmpty()) {
        auto registration = registerToken(*token);
        co_await std::move(registration);
    }
    // The listener outlives this service: it holds its own copy of what it needs.
    auto self = std::make_shared<PushNotificationService>(_client, _storage, _messaging, _clock);
    _messaging->listenForTokenChanges([self](const QString& changed) {
        if (changed.isEmpty()) return;
        runDetached(QStringLiteral("push.register"),
                    [self, changed]() { return self->registerToken(changed); });
    });
}

QCoro::Task<> PushNotificationService::registerToken(QString token) {
    try {
        const QString deviceId = co_await pushDeviceId();
        auto request = _client->refreshDeviceToken(registrationBody(deviceId, token));
        co_await std::move(request);
    } catch (const std::exception& error) {
        AppLogger::log(QStringLiteral("Failed to register POS push token: ") + errorDisplayText(error));
    }
}

QCoro::Task<QString> PushNotificationService::pushDeviceId() {
    const QString key = QString::fromLatin1(deviceIdKey);
    const std::optional<QString> stored = co_await _storage->getString(key);
    if (stored && !stored->isEmpty()) co_return *stored;
    const QString made =
        QStringLiteral("pos-%1-%2").arg(_clock->now().micros()).arg(QRandomGenerator::system()->generate());
    co_await _storage->setString(key, made);
    co_return made;
}

} // namespace tpos
