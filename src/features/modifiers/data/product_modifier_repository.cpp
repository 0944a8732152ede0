#include "features/modifiers/data/product_modifier_repository.h"

#include "core/api/api_client.h"
#include "core/api/register_json.h"
#include "core/offline/offline_store.h"

#include <QElapsedTimer>
#include <qcorotimer.h>

#include <chrono>

namespace tpos {

namespace {
const QString kCollection = QStringLiteral("product_modifiers");
// How long the caching of one reply holds the UI thread before the screen gets a turn.
constexpr std::chrono::milliseconds kModifierCacheSlice{16};
} // namespace

const Provider<ProductModifierRepository> productModifierRepositoryProvider{
    "productModifierRepository", [](ProviderContainer& container) {
        return std::make_shared<ProductModifierRepository>(container.read(offlineStoreProvider),
                                                           container.read(apiClientProvider));
    }};

QCoro::Task<std::optional<Json>> ProductModifierRepository::storedGroups(QString productId) {
    auto read = _store->get(kCollection, productId);
    const auto entry = co_await std::move(read);
    if (!entry) co_return std::nullopt;
    const auto groups = entry->find("groups");
    co_return groups != entry->end() ? *groups : Json::array();
}

QCoro::Task<std::vector<ProductModifierGroup>>
ProductModifierRepository::groupsForProduct(QString productId) {
    if (auto groups = co_await storedGroups(productId)) co_return ProductModifierGroup::groupsFrom(*groups);
    bool fetched = false;
    try {
        auto request = _api->fetchPosBootstrap();
        const ApiEnvelope reply = co_await std::move(request);
        auto cache = cacheBootstrap(std::make_shared<const Json>(reply.data));
        co_await std::move(cache);
        fetched = true;
    } catch (const std::exception&) {
        // Offline or refused: the product is sold without modifiers.
    }
    if (!fetched) co_return std::vector<ProductModifierGroup>{};
    const auto groups = co_await storedGroups(productId);
    co_return groups ? ProductModifierGroup::groupsFrom(*groups) : std::vector<ProductModifierGroup>{};
}

QCoro::Task<> ProductModifierRepository::cacheBootstrap(std::shared_ptr<const Json> data) {
    const Json* products = data ? RegisterJson::pick(*data, {"products", "items"}) : nullptr;
    if (!products || !products->is_array()) co_return;
    QElapsedTimer slice;
    slice.start();
    for (const Json& product : *products) {
        if (slice.elapsed() >= kModifierCacheSlice.count()) {
            co_await QCoro::sleepFor(std::chrono::milliseconds(0));
            slice.restart();
        }
        if (!product.is_object()) continue;
        const auto idIt = product.find("id");
        const QString id =
            idIt == product.end() ? QString() : RegisterJson::rawText(*idIt).value_or(QString());
        if (id.isEmpty()) continue;
        Json kept = Json::array();
        for (const char* key : {"modifier_groups", "modifierGroups", "option_groups", "optionGroups"}) {
            const auto list = product.find(key);
            if (list == product.end() || !list->is_array()) continue;
            for (const Json& group : *list) {
                if (group.is_object() && ProductModifierGroup::isActive(group)) kept.push_back(group);
            }
        }
        auto reading = _store->get(kCollection, id);
        const std::optional<Json> stored = co_await std::move(reading);
        if (stored && stored->is_object() && stored->value("product_id", Json()) == Json(id) &&
            stored->value("groups", Json()) == kept) {
            continue;
        }
        Json entry = Json::object();
        entry["product_id"] = id;
        entry["groups"] = std::move(kept);
        entry["cached_at"] = _clock->now().toIsoString();
        auto write = _store->put(kCollection, id, std::move(entry));
        co_await std::move(write);
    }
}

} // namespace tpos
