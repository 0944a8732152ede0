#pragma once

#include "core/utils/async_value.h"
#include "core/utils/clock.h"
#include "core/utils/provider_container.h"
#include "core/utils/state_notifier.h"
#include "features/register/application/product_availability_ticker.h"
#include "features/register/data/pos_bootstrap_repository.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace tpos {

using PosBootstrapState = AsyncValue<PosBootstrap>;

// The register context the screens watch. Every successful load configures the process-wide
// category colours and availability rules from the record's theme tokens and publishes the record
// with current availability; a ticker re-applies availability every 30 seconds.
//
// Loads may overlap (a synchronisation's quiet reload beside a screen's refresh) and their answers
// may come back in any order. Each load is numbered when it starts; one that ends after a later load
// has ended, or after the context was built again (a new session), changes nothing.
class PosBootstrapController : public StateNotifier<PosBootstrapState> {
public:
    // `connected` tells whether the device has a network connection at all; without it the server
    // is always asked.
    explicit PosBootstrapController(std::shared_ptr<PosBootstrapRepository> repository,
                                    std::shared_ptr<const Clock> clock = std::make_shared<SystemClock>(),
                                    std::function<bool()> connected = {});

    // The first load, and every reload from scratch (what invalidating the context means). A stored
    // copy that may serve as it stands is published at once, so a start never waits for the
    // download of a large catalogue; the server's copy follows when it arrives (not asked for while
    // the device has no connection: the stored copy is what the server's absence would give). With
    // nothing usable stored, the screens wait for the server. A failure becomes the error state.
    // A record the repository was asked to hand on (a sign-in's synchronisation has just downloaded
    // it) is published as it stands, without asking the server again.
    QCoro::Task<> build();
    // True while a build's reload from the server runs behind a published stored copy.
    bool reloading() const { return _reloads > 0; }
    // Publishes loading, then loads; a failure becomes the error state and is not raised.
    QCoro::Task<> refresh();
    // The server's record, no fallback; a failure puts back the previous value and is raised.
    QCoro::Task<> refreshCatalog();
    // A quiet reload: no loading state; a failure shows only when there was no value before.
    QCoro::Task<> refreshFromLocal();
    // The quiet reload after `download`, a step that reloads the context from the server (a
    // synchronisation): the record it downloaded is published as it stands, as a load that began
    // with the step, instead of being asked for again. When the step brought nothing (no
    // connection, the stored copy as fallback) or something was published while it ran, the quiet
    // reload goes as refreshFromLocal. A failure of the step is raised and reloads nothing.
    QCoro::Task<> refreshFromLocalAfter(std::function<QCoro::Task<>()> download);

    // The loaded value; none while loading or failed.
    std::optional<PosBootstrap> current() const {
        return state().kind() == PosBootstrapState::Kind::data ? state().value() : std::nullopt;
    }
    // The last record loaded, before availability; none before the first load.
    const std::optional<PosBootstrap>& loadedRecord() const { return _loaded; }
    // A change made on this terminal to the loaded record (stock figures after an inventory entry).
    // It becomes the record the ticker works from, so the next availability pass keeps the change
    // instead of putting back the figures of the last load; published with current availability.
    void replaceLoaded(PosBootstrap record);
    ProductAvailabilityTicker& ticker() { return _ticker; }

private:
    std::uint64_t startLoad() { return ++_loadsStarted; }
    // True when a load started after `load` has already ended, or the context was built again
    // since `load` started: its result must not replace what the screens have now.
    bool overtaken(std::uint64_t load) const { return load < _lastEnded; }
    // A load that was not overtaken ends: the ones started before it can no longer end.
    void end(std::uint64_t load) { _lastEnded = load; }
    // Applies availability to the loaded record on a worker (a hundred thousand rows with a real
    // catalogue), then, unless the load was overtaken meanwhile, makes it the ticker's source,
    // configures the colour and availability registries from it and publishes it. True when it
    // published.
    QCoro::Task<bool> publishLoaded(PosBootstrap loaded, std::uint64_t load);
    void publish(PosBootstrap record);

    std::shared_ptr<PosBootstrapRepository> _repository;
    std::shared_ptr<const Clock> _clock;
    std::function<bool()> _connected;
    int _reloads = 0;
    std::uint64_t _loadsStarted = 0;
    std::uint64_t _lastEnded = 0;
    std::uint64_t _session = 0;          // the load of the last build
    std::optional<PosBootstrap> _loaded; // the last record loaded, before availability
    ProductAvailabilityTicker _ticker;
};

extern const Provider<PosBootstrapController> posBootstrapControllerProvider;

} // namespace tpos
