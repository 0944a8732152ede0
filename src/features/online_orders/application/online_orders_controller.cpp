#include "features/online_orders/application/online_orders_controller.h"

#include "core/api/api_client.h"
#include "core/errors/app_exception.h"
#include "core/errors/app_logger.h"
#include "core/utils/bounded_json.h"
#include "core/utils/detached_task.h"
#include "core/utils/json_read.h"

#include <QPointer>

namespace tpos {

namespace {
const QString kAssignmentPath = QStringLiteral("/api/pos/online-orders/realtime");
const QString kOrdersPath = QStringLiteral("/api/pos/online-orders");

bool isEnabled(const Json& assignment) {
    const auto it = assignment.find("enabled");
    return it != assignment.end() && it->is_boolean() && it->get<bool>();
}

std::optional<QString> channelOf(const Json& assignment) {
    const auto it = assignment.find("channel");
    if (it == assignment.end() || it->is_null()) return std::nullopt;
    return it->is_string() ? toQString(it->get<std::string>()) : toQString(it->dump());
}
} // namespace

const Provider<OnlineOrdersController> onlineOrdersControllerProvider{
    "onlineOrdersController", [](ProviderContainer& c) {
        std::shared_ptr<OnlineOrderFeedSource> feeds = c.read(onlineOrderFeedSourceProvider);
        auto controller = std::make_shared<OnlineOrdersController>(
            c.read(apiClientProvider), [feeds]() { return feeds->open(); },
            c.read(onlineOrderAlertSoundProvider));
        runDetached(QStringLiteral("online_orders.build"), [controller]() { return controller->build(); });
        return controller;
    }};

OnlineOrdersController::OnlineOrdersController(std::shared_ptr<ApiClient> api, FeedFactory realtime,
                                               std::shared_ptr<OnlineOrderAlertSound> sound,
                                               std::chrono::milliseconds recheckInterval)
    : StateNotifier(AsyncValue<OnlineOrdersState>::loading()), _api(std::move(api)),
      _realtimeFactory(std::move(realtime)), _sound(std::move(sound)) {
    _timer.setInterval(recheckInterval);
    connect(&_timer, &QTimer::timeout, this, [this] {
        runDetached(QStringLiteral("online_orders.recheck"), [this]() { return checkAssignment(); });
    });
}

OnlineOrdersController::~OnlineOrdersController() {
    _timer.stop();
    disposeRealtime();
}

void OnlineOrdersController::disposeRealtime() {
    if (!_realtime) return;
    // Disposing only closes sockets and timers; it completes at once.
    auto realtime = std::move(_realtime);
    runDetached(QStringLiteral("online_orders.realtime_dispose"),
                [service = std::shared_ptr<OnlineOrderFeed>(std::move(realtime))]() -> QCoro::Task<> {
                    co_await service->dispose();
                });
}

QCoro::Task<std::vector<OnlineOrder>> OnlineOrdersController::loadOrders() {
    const ApiHttpResponse response = co_await _api->send("GET", kOrdersPath);
    if (!response.succeeded()) {
        throw ApiClient::directFailure(response, AppExceptionType::server, response.status);
    }
    std::vector<OnlineOrder> orders;
    const Json body =
        response.body.is_string() ? BoundedJson::parse(response.body.get<std::string>()) : response.body;
    if (!body.is_object()) co_return orders;
    const auto data = body.find("data");
    if (data == body.end() || !data->is_array()) co_return orders;
    for (const Json& element : *data) {
        if (element.is_object()) orders.push_back(OnlineOrder::fromJson(element));
    }
    co_return orders;
}

QCoro::Task<> OnlineOrdersController::build() {
    const int generation = ++_generation;
    QPointer<OnlineOrdersController> self(this);
    _timer.stop();
    disposeRealtime();
    _channel.reset();
    setState(AsyncValue<OnlineOrdersState>::loading(state().value()));

    // The periodic check also runs after a failure, so a register is not cut off from online
    // orders until something rebuilds the controller.
    Json assignment;
    try {
        assignment = (co_await _api->getEnvelope(kAssignmentPath)).data;
    } catch (const std::exception& error) {
        if (!self || generation != _generation) co_return;
        AppLogger::event(QStringLiteral("online_orders.assignment_failed"),
                         {{"error", errorDisplayText(error)}});
        publish(OnlineOrdersState::disabled());
        _timer.start();
        co_return;
    }
    if (!self || generation != _generation) co_return;
    _channel = channelOf(assignment);
    if (!isEnabled(assignment)) {
        _timer.start();
        publish(OnlineOrdersState::disabled());
        co_return;
    }

    std::vector<OnlineOrder> orders;
    try {
        orders = co_await loadOrders();
    } catch (const std::exception& error) {
        if (!self || generation != _generation) co_return;
        setState(AsyncValue<OnlineOrdersState>::error(errorDisplayText(error)));
        _timer.start();
        co_return;
    }
    if (!self || generation != _generation) co_return;
    OnlineOrdersState next;
    next.enabled = true;
    next.orders = std::move(orders);
    publish(std::move(next));

    _realtime = _realtimeFactory();
    OnlineOrderFeed* realtime = _realtime.get();
    // The callbacks are made outside the co_await: GCC 12 destroys lambdas written inside a
    // co_await expression twice.
    OnlineOrderFeed::ConnectionCallback onConnection = [self](bool connected) {
        if (self) self->onConnectionChanged(connected);
    };
    OnlineOrderFeed::OrderCallback onOrder = [self](const Json& data) {
        if (self) self->onOrderCreated(data);
    };
    runDetached(QStringLiteral("online_orders.realtime_connect"),
                [self, realtime, assignment, onConnection, onOrder]() -> QCoro::Task<> {
                    if (!self) co_return;
                    co_await realtime->connectTo(assignment, onConnection, onOrder);
                });
    _timer.start();
}

QCoro::Task<> OnlineOrdersController::checkAssignment() {
    QPointer<OnlineOrdersController> self(this);
    Json assignment;
    try {
        assignment = (co_await _api->getEnvelope(kAssignmentPath)).data;
    } catch (const std::exception&) {
        co_return; // tried again on the next tick
    }
    if (!self) co_return;
    const auto& current = state().value();
    if (!current || isEnabled(assignment) != current->enabled || channelOf(assignment) != _channel) {
        co_await build();
        co_return;
    }
    if (current->enabled) {
        try {
            co_await refresh();
        } catch (const std::exception&) {
        }
    }
}

QCoro::Task<> OnlineOrdersController::refresh() {
    if (!current() || !current()->enabled) co_return;
    QPointer<OnlineOrdersController> self(this);
    std::vector<OnlineOrder> orders;
    try {
        orders = co_await loadOrders();
    } catch (const std::exception&) {
        co_return; // a failed load changes nothing
    }
    if (!self || !current() || !current()->enabled) co_return;
    OnlineOrdersState::Changes changes;
    if (current()->selected) {
        const std::int64_t id = current()->selected->id;
        const auto it =
            std::find_if(orders.begin(), orders.end(), [id](const OnlineOrder& o) { return o.id == id; });
        if (it == orders.end())
            changes.clearSelected = true;
        else
            changes.selected = *it;
    }
    changes.orders = std::move(orders);
    publish(current()->copyWith(std::move(changes)));
}

void OnlineOrdersController::select(std::int64_t id) {
    if (!current()) return;
    const auto& orders = current()->orders;
    const auto it =
        std::find_if(orders.begin(), orders.end(), [id](const OnlineOrder& o) { return o.id == id; });
    if (it == orders.end()) return;
    OnlineOrdersState::Changes changes;
    changes.selected = *it;
    publish(current()->copyWith(std::move(changes)));
}

QCoro::Task<bool> OnlineOrdersController::acceptSelected() {
    return decideSelected(true);
}
QCoro::Task<bool> OnlineOrdersController::rejectSelected() {
    return decideSelected(false);
}

QCoro::Task<bool> OnlineOrdersController::decideSelected(bool accept) {
    if (!current() || !current()->selected || current()->processing) co_return false;
    const std::int64_t id = current()->selected->id;
    QPointer<OnlineOrdersController> self(this);
    OnlineOrdersState::Changes start;
    start.processing = true;
    publish(current()->copyWith(std::move(start)));
    try {
        if (accept) {
            co_await _api->postEnvelope(ApiClient::acceptOnlineOrderPath(id), Json::object());
        } else {
            Json body = Json::object();
            body["reason"] = "Rejected from POS";
            co_await _api->postEnvelope(ApiClient::rejectOnlineOrderPath(id), body);
        }
    } catch (...) {
        if (self && current()) {
            OnlineOrdersState::Changes done;
            done.processing = false;
            publish(current()->copyWith(std::move(done)));
        }
        throw;
    }
    if (!self || !current()) co_return true;
    std::vector<OnlineOrder> remaining;
    for (const OnlineOrder& order : current()->orders) {
        if (order.id != id) remaining.push_back(order);
    }
    OnlineOrdersState::Changes done;
    done.orders = std::move(remaining);
    done.clearSelected = true;
    done.processing = false;
    publish(current()->copyWith(std::move(done)));
    co_return true;
}

void OnlineOrdersController::onConnectionChanged(bool connected) {
    if (!current()) return;
    OnlineOrdersState::Changes changes;
    changes.connected = connected;
    publish(current()->copyWith(std::move(changes)));
}

void OnlineOrdersController::onOrderCreated(const Json& data) {
    if (!current()) return;
    OnlineOrder order = OnlineOrder::fromJson(data);
    std::vector<OnlineOrder> orders{order};
    for (const OnlineOrder& existing : current()->orders) {
        if (existing.id != order.id) orders.push_back(existing);
    }
    OnlineOrdersState::Changes changes;
    changes.orders = std::move(orders);
    publish(current()->copyWith(std::move(changes)));
    if (_sound) _sound->play();
}

} // namespace tpos
