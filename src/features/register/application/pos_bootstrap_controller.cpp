#include "features/register/application/pos_bootstrap_controller.h"

#include "core/errors/app_exception.h"
#include "core/sync/connectivity_monitor.h"
#include "core/utils/background_task.h"
#include "core/utils/detached_task.h"
#include "features/catalog/models/pos_category_color_registry.h"
#include "features/catalog/models/pos_product_availability_registry.h"

namespace tpos {

const Provider<PosBootstrapController> posBootstrapControllerProvider{
    "posBootstrapController", [](ProviderContainer& container) {
        std::shared_ptr<ConnectivityMonitor> connectivity = container.read(connectivityProvider);
        auto controller = std::make_shared<PosBootstrapController>(
            container.read(posBootstrapRepositoryProvider), std::make_shared<SystemClock>(),
            [connectivity] { return connectivity->hasConnection(); });
        std::weak_ptr<PosBootstrapController> weak = controller;
        runDetached(QStringLiteral("bootstrap.controller.build"), [weak]() -> QCoro::Task<> {
            if (auto self = weak.lock()) co_await self->build();
        });
        return controller;
    }};

void PosBootstrapController::publish(PosBootstrap record) {
    // The record shown until now goes the same way once the screens have the new one (a screen
    // that kept a copy keeps its rows alive: the last holder frees them, wherever it is).
    std::optional<PosBootstrap> shown = state().value();
    setState(PosBootstrapState::data(std::move(record)));
    if (shown) releaseInBackground(std::move(*shown));
}

PosBootstrapController::PosBootstrapController(std::shared_ptr<PosBootstrapRepository> repository,
                                               std::shared_ptr<const Clock> clock,
                                               std::function<bool()> connected)
    : StateNotifier(PosBootstrapState::loading()), _repository(std::move(repository)), _clock(clock),
      _connected(std::move(connected)),
      _ticker(
          clock, [this] { return _loaded; }, [this] { return state().value(); },
          [this](PosBootstrap record) { publish(std::move(record)); }) {}

PosBootstrap PosBootstrapController::prepare(PosBootstrap loaded) {
    // With a real catalogue the record replaced is the last holder of a hundred thousand rows:
    // freeing them would hold up the screen that waits for the new one.
    if (_loaded) releaseInBackground(std::move(*_loaded));
    _loaded = loaded;
    PosCategoryColorRegistry::configure(loaded.themeTokens);
    PosProductAvailabilityRegistry::configure(loaded.themeTokens);
    return withCurrentAvailability(loaded, PosProductAvailabilityRegistry::rules(), _clock->now());
}

void PosBootstrapController::replaceLoaded(PosBootstrap record) {
    if (_loaded) releaseInBackground(std::move(*_loaded));
    _loaded = record;
    publish(withCurrentAvailability(record, PosProductAvailabilityRegistry::rules(), _clock->now()));
}

QCoro::Task<> PosBootstrapController::build() {
    _ticker.stop();
    // The server's record of a load made just for this build (a sign-in's first synchronisation
    // downloaded it): it is what the server would answer again.
    if (std::optional<PosBootstrap> loaded = _repository->takeServerLoadOffer()) {
        publish(prepare(std::move(*loaded)));
        _ticker.start();
        co_return;
    }
    setState(PosBootstrapState::loading());
    std::optional<PosBootstrap> stored;
    try {
        auto reading = _repository->loadLocal();
        stored = co_await std::move(reading);
    } catch (const std::exception&) {
        // Not usable as it stands (no stamp, a stamp from the future, offline sales refused): the
        // server's copy decides, as it would have anyway.
    }
    if (stored) {
        publish(prepare(std::move(*stored)));
        _ticker.start();
        if (_connected && !_connected()) co_return;
    }
    ++_reloads;
    try {
        PosBootstrap loaded = co_await _repository->load();
        publish(prepare(std::move(loaded)));
        _ticker.start();
    } catch (const std::exception& error) {
        _ticker.stop();
        setState(PosBootstrapState::error(errorDisplayText(error)));
    }
    --_reloads;
}

QCoro::Task<> PosBootstrapController::refresh() {
    setState(PosBootstrapState::loading(state().value()));
    try {
        PosBootstrap loaded = co_await _repository->load();
        publish(prepare(std::move(loaded)));
    } catch (const std::exception& error) {
        setState(PosBootstrapState::error(errorDisplayText(error), state().value()));
    }
}

QCoro::Task<> PosBootstrapController::refreshCatalog() {
    const PosBootstrapState previous = state();
    std::exception_ptr failure;
    try {
        PosBootstrap loaded = co_await _repository->refreshCatalog();
        publish(prepare(std::move(loaded)));
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (previous.hasValue()) setState(previous);
    std::rethrow_exception(failure);
}

QCoro::Task<> PosBootstrapController::refreshFromLocal() {
    try {
        PosBootstrap loaded = co_await _repository->load();
        publish(prepare(std::move(loaded)));
    } catch (const std::exception& error) {
        if (!state().hasValue()) setState(PosBootstrapState::error(errorDisplayText(error)));
    }
}

} // namespace tpos
