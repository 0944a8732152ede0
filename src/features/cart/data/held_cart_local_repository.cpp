#include "features/cart/data/held_cart_local_repository.h"

#include <algorithm>

namespace tpos {

QCoro::Task<> HeldCartLocalRepository::put(HeldCart held) {
    auto task = _store->put(collection, held.id, held.toJson());
    co_await std::move(task);
}

QCoro::Task<std::optional<HeldCart>> HeldCartLocalRepository::get(QString id) {
    auto task = _store->get(collection, id);
    const std::optional<Json> stored = co_await std::move(task);
    if (!stored) co_return std::nullopt;
    co_return HeldCart::fromJson(*stored, _clock->now());
}

QCoro::Task<std::vector<HeldCart>> HeldCartLocalRepository::all() {
    auto task = _store->getAllEntries(collection);
    const std::vector<OfflineStoreEntry> entries = co_await std::move(task);
    const UtcTime now = _clock->now();
    std::vector<HeldCart> held;
    held.reserve(entries.size());
    for (const OfflineStoreEntry& entry : entries)
        held.push_back(HeldCart::fromJson(entry.value, now));
    std::stable_sort(held.begin(), held.end(),
                     [](const HeldCart& a, const HeldCart& b) { return a.createdAt > b.createdAt; });
    co_return held;
}

QCoro::Task<> HeldCartLocalRepository::remove(QString id) {
    auto task = _store->remove(collection, id);
    co_await std::move(task);
}

QCoro::Task<std::vector<QString>> HeldCartLocalRepository::idsWithSession(QString sessionId) {
    auto task = _store->getAllEntries(collection);
    const std::vector<OfflineStoreEntry> entries = co_await std::move(task);
    std::vector<QString> ids;
    for (const OfflineStoreEntry& entry : entries) {
        const auto cart = entry.value.find("cart");
        if (cart == entry.value.end() || !cart->is_object()) continue;
        try {
            if (Cart::fromJson(*cart).sessionId == sessionId) ids.push_back(entry.key);
        } catch (const std::exception&) {
            // an unreadable entry cannot be a copy of the current cart worth removing
        }
    }
    co_return ids;
}

} // namespace tpos
