#include "features/push/data/push_messaging_client.h"

#include <stdexcept>

namespace tpos {

const Provider<PushMessagingClient> pushMessagingClientProvider{
    "pushMessagingClient", [](ProviderContainer&) -> std::shared_ptr<PushMessagingClient> {
        return std::make_shared<UnavailablePushMessagingClient>();
    }};

QCoro::Task<> UnavailablePushMessagingClient::ensureInitialized() {
    throw std::runtime_error("push messaging is not available on this platform");
    co_return;
}

} // namespace tpos
