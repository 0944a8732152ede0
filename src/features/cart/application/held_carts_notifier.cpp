#include "features/cart/application/held_carts_notifier.h"

#include "core/errors/app_exception.h"
#include "core/utils/detached_task.h"
#include "features/cart/application/cart_controller.h"

#include <QPointer>

namespace tpos {

const Provider<HeldCartsNotifier> heldCartsProvider{"heldCarts", [](ProviderContainer& container) {
                                                        return std::make_shared<HeldCartsNotifier>(
                                                            container.read(cartControllerProvider));
                                                    }};

namespace {

using Listing = AsyncValue<std::vector<HeldCart>>;

QCoro::Task<> listHeldCarts(std::shared_ptr<CartController> controller, std::function<void(Listing)> finish) {
    Listing result = Listing::loading();
    try {
        auto reading = controller->heldCarts();
        std::vector<HeldCart> held = co_await std::move(reading);
        result = Listing::data(std::move(held));
    } catch (const std::exception& error) {
        result = Listing::error(errorDisplayText(error));
    }
    finish(std::move(result));
}

} // namespace

HeldCartsNotifier::HeldCartsNotifier(std::shared_ptr<CartController> controller)
    : StateNotifier(Listing::loading()), _controller(std::move(controller)) {
    connect(_controller.get(), &CartController::heldCartsChanged, this, &HeldCartsNotifier::invalidate);
    invalidate();
}

void HeldCartsNotifier::invalidate() {
    const int generation = ++_generation;
    if (!state().isLoading()) setState(Listing::loading(state().value()));
    QPointer<HeldCartsNotifier> self(this);
    std::function<void(Listing)> finish = [self, generation](Listing value) {
        if (self) self->finish(generation, std::move(value));
    };
    std::shared_ptr<CartController> controller = _controller;
    runDetached(QStringLiteral("cart.held.list"),
                [controller, finish]() { return listHeldCarts(controller, finish); });
}

void HeldCartsNotifier::finish(int generation, Listing value) {
    if (generation != _generation) return;
    setState(std::move(value));
}

} // namespace tpos
