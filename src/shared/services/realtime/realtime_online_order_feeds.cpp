#include "core/api/api_client.h"
#include "features/online_orders/application/online_order_feed.h"
#include "shared/services/realtime/api_realtime_channel_authorizer.h"
#include "shared/services/realtime/realtime_order_updates_service.h"

namespace tpos {

namespace {

// Every feed is a realtime channel whose private subscriptions the back-office signs.
class RealtimeOnlineOrderFeeds final : public OnlineOrderFeedSource {
public:
    explicit RealtimeOnlineOrderFeeds(std::shared_ptr<ApiClient> api) : _api(std::move(api)) {}
    std::unique_ptr<OnlineOrderFeed> open() override {
        return std::make_unique<RealtimeOrderUpdatesService>(
            std::make_shared<ApiRealtimeChannelAuthorizer>(_api));
    }

private:
    std::shared_ptr<ApiClient> _api;
};

} // namespace

const Provider<OnlineOrderFeedSource> onlineOrderFeedSourceProvider{
    "onlineOrderFeedSource", [](ProviderContainer& container) -> std::shared_ptr<OnlineOrderFeedSource> {
        return std::make_shared<RealtimeOnlineOrderFeeds>(container.read(apiClientProvider));
    }};

} // namespace tpos
