#pragma once

#include "core/utils/async_value.h"
#include "core/utils/provider_container.h"
#include "core/utils/state_notifier.h"
#include "features/online_orders/application/online_order_feed.h"
#include "features/online_orders/models/online_order.h"

#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>

namespace tpos {

class ApiClient;

// Holds the open online orders of this register for the process: loads them when the server has
// assigned the register, hears new ones on the realtime channel, re-checks the assignment every 30
// seconds, and accepts or rejects the selected order on the server.
class OnlineOrdersController final : public StateNotifier<AsyncValue<OnlineOrdersState>> {
    Q_OBJECT
public:
    using FeedFactory = std::function<std::unique_ptr<OnlineOrderFeed>()>;

    OnlineOrdersController(std::shared_ptr<ApiClient> api, FeedFactory realtime,
                           std::shared_ptr<OnlineOrderAlertSound> sound,
                           std::chrono::milliseconds recheckInterval = std::chrono::seconds(30));
    ~OnlineOrdersController() override;

    // Builds the state from scratch (the first use, and every rebuild).
    QCoro::Task<> build();
    void select(std::int64_t id);
    QCoro::Task<bool> acceptSelected();
    QCoro::Task<bool> rejectSelected();
    QCoro::Task<> refresh();

    // One run of the periodic assignment check.
    QCoro::Task<> checkAssignment();

    const std::optional<OnlineOrdersState>& current() const { return state().value(); }
    bool recheckRunning() const { return _timer.isActive(); }

    // Callbacks of the realtime channel.
    void onConnectionChanged(bool connected);
    void onOrderCreated(const Json& data);

private:
    QCoro::Task<std::vector<OnlineOrder>> loadOrders();
    QCoro::Task<bool> decideSelected(bool accept);
    void disposeRealtime();
    void publish(OnlineOrdersState next) { setState(AsyncValue<OnlineOrdersState>::data(std::move(next))); }

    std::shared_ptr<ApiClient> _api;
    FeedFactory _realtimeFactory;
    std::shared_ptr<OnlineOrderAlertSound> _sound;
    std::unique_ptr<OnlineOrderFeed> _realtime;
    QTimer _timer;
    std::optional<QString> _channel;
    int _generation = 0;
};

extern const Provider<OnlineOrdersController> onlineOrdersControllerProvider;

} // namespace tpos
