#include "features/cart/data/cart_local_repository.h"

#include "core/utils/json_read.h"

namespace tpos {

const Provider<CartLocalRepository> cartLocalRepositoryProvider{
    "cartLocalRepository", [](ProviderContainer& container) {
        return std::make_shared<CartLocalRepository>(container.read(offlineStoreProvider));
    }};

std::optional<CartTransfer> CartTransfer::fromJson(const Json& object) {
    const std::optional<QString> operation = JsonRead::text(object, {"operation"});
    const std::optional<QString> heldOrderId = JsonRead::text(object, {"held_order_id"});
    if (!operation || !heldOrderId) return std::nullopt;
    CartTransfer transfer;
    if (*operation == QLatin1String("hold")) {
        transfer.operation = Operation::hold;
    } else if (*operation == QLatin1String("resume")) {
        transfer.operation = Operation::resume;
    } else {
        return std::nullopt;
    }
    transfer.heldOrderId = *heldOrderId;
    transfer.sessionId = JsonRead::text(object, {"session_id"});
    return transfer;
}

Json CartTransfer::toJson() const {
    Json json = Json::object();
    json["operation"] = operation == Operation::hold ? "hold" : "resume";
    json["held_order_id"] = heldOrderId;
    json["session_id"] = sessionId;
    return json;
}

QCoro::Task<> CartLocalRepository::save(Cart cart) {
    auto task = _store->put(collection, activeKey, cart.toJson());
    co_await std::move(task);
}

QCoro::Task<Cart> CartLocalRepository::restore() {
    auto task = _store->get(collection, activeKey);
    const std::optional<Json> stored = co_await std::move(task);
    if (!stored) co_return Cart{};
    co_return Cart::fromJson(*stored);
}

QCoro::Task<> CartLocalRepository::clear() {
    auto task = _store->remove(collection, activeKey);
    co_await std::move(task);
}

QCoro::Task<std::optional<CartTransfer>> CartLocalRepository::pendingTransfer() {
    auto task = _store->get(collection, transferKey);
    const std::optional<Json> stored = co_await std::move(task);
    if (!stored) co_return std::nullopt;
    co_return CartTransfer::fromJson(*stored);
}

QCoro::Task<> CartLocalRepository::beginTransfer(CartTransfer transfer) {
    auto task = _store->put(collection, transferKey, transfer.toJson());
    co_await std::move(task);
}

QCoro::Task<> CartLocalRepository::endTransfer() {
    auto task = _store->remove(collection, transferKey);
    co_await std::move(task);
}

} // namespace tpos
