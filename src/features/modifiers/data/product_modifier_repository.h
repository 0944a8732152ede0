#pragma once

#include "core/utils/clock.h"
#include "core/utils/provider_container.h"
#include "features/modifiers/models/product_modifier_group.h"

#include <qcorotask.h>

#include <memory>

namespace tpos {

class ApiClient;
class OfflineStore;

// The modifier groups of each product, kept in "product_modifiers" and fetched from the register
// context reply on a miss.
class ProductModifierRepository {
public:
    ProductModifierRepository(std::shared_ptr<OfflineStore> store, std::shared_ptr<ApiClient> api,
                              std::shared_ptr<Clock> clock = std::make_shared<SystemClock>())
        : _store(std::move(store)), _api(std::move(api)), _clock(std::move(clock)) {}

    // A store read error reaches the caller; a failed fetch on a miss gives an empty list.
    QCoro::Task<std::vector<ProductModifierGroup>> groupsForProduct(QString productId);
    // Stores the active groups of every product of one register-context reply. A product whose
    // stored groups are already these keeps its entry: a reply of tens of thousands of products
    // rewrites only what changed. The loop lets the event loop turn between slices.
    QCoro::Task<> cacheBootstrap(std::shared_ptr<const Json> data);

private:
    QCoro::Task<std::optional<Json>> storedGroups(QString productId);

    std::shared_ptr<OfflineStore> _store;
    std::shared_ptr<ApiClient> _api;
    std::shared_ptr<Clock> _clock;
};

// The process's modifier repository, over the offline store and the API client.
extern const Provider<ProductModifierRepository> productModifierRepositoryProvider;

} // namespace tpos
