#pragma once

#include "shared/services/realtime/realtime_order_updates_service.h"

#include <memory>

namespace tpos {

class ApiClient;

// Asks the back-office to sign a private-channel subscription, with the client's headers and token.
class ApiRealtimeChannelAuthorizer final : public RealtimeChannelAuthorizer {
public:
    explicit ApiRealtimeChannelAuthorizer(std::shared_ptr<ApiClient> api) : _api(std::move(api)) {}
    QCoro::Task<std::optional<QString>> authorize(QString socketId, QString channelName) override;

private:
    std::shared_ptr<ApiClient> _api;
};

} // namespace tpos
