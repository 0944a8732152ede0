#pragma once

#include "core/api/api_client.h"
#include "core/storage/app_storage.h"
#include "core/utils/clock.h"
#include "features/push/data/push_messaging_client.h"

#include <memory>

namespace tpos {

// Registers this terminal's push token with the back-office, with a stable device identifier,
// now and whenever the token changes. Sign-in makes one per online sign-in or restored session and
// ignores its failures.
class PushNotificationService {
public:
    PushNotificationService(std::shared_ptr<ApiClient> client, std::shared_ptr<AppStorage> storage,
                            std::shared_ptr<PushMessagingClient> messaging,
                            std::shared_ptr<const Clock> clock = std::make_shared<SystemClock>());

    // Stops without error when push is unavailable or denied; a failure of the permission or token
    // request is raised.
    QCoro::Task<> initialize();

    // Sends one token; a failure is logged as "Failed to register POS push token: ..." and dropped.
    QCoro::Task<> registerToken(QString token);

    static constexpr const char* deviceIdKey = "pos_push_device_id";

private:
    QCoro::Task<QString> pushDeviceId();

    std::shared_ptr<ApiClient> _client;
    std::shared_ptr<AppStorage> _storage;
    std::shared_ptr<PushMessagingClient> _messaging;
    std::shared_ptr<const Clock> _clock;
};

} // namespace tpos
