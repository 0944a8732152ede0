#pragma once

#include "core/utils/async_value.h"
#include "core/utils/provider_container.h"
#include "core/utils/state_notifier.h"
#include "features/cart/models/held_cart.h"

#include <memory>
#include <vector>

namespace tpos {

class CartController;

// The held-orders list, newest first, as `CartController::heldCarts` reads it. Listed when first
// read and again whenever holding or resuming changes the held carts; the previous list stays
// visible while loading, and an older listing that ends later is dropped.
class HeldCartsNotifier : public StateNotifier<AsyncValue<std::vector<HeldCart>>> {
    Q_OBJECT
public:
    explicit HeldCartsNotifier(std::shared_ptr<CartController> controller);

    void invalidate();

private:
    void finish(int generation, AsyncValue<std::vector<HeldCart>> value);

    std::shared_ptr<CartController> _controller;
    int _generation = 0;
};

extern const Provider<HeldCartsNotifier> heldCartsProvider;

} // namespace tpos
