#pragma once

#include "core/utils/async_value.h"
#include "core/utils/clock.h"
#include "core/utils/provider_container.h"
#include "core/utils/state_notifier.h"
#include "features/register/application/product_availability_ticker.h"
#include "features/register/data/pos_bootstrap_repository.h"

#include <memory>
#include <optional>

namespace tpos {

using PosBootstrapState = AsyncValue<PosBootstrap>;

// The register context the screens watch. Every successful load configures the process-wide
// category colours and availability rules from the record's theme tokens and publishes the record
// with current availability; a ticker re-applies availability every 30 seconds.
class PosBootstrapController : public StateNotifier<PosBootstrapState> {
public:
    explicit PosBootstrapController(std::shared_ptr<PosBootstrapRepository> repository,
                                    std::shared_ptr<const Clock> clock = std::make_shared<SystemClock>());

    // The first load, and every reload from scratch (what invalidating the context means). A failure
    // becomes the error state.
    QCoro::Task<> build();
    // Publishes loading, then loads; a failure becomes the error state and is not raised.
    QCoro::Task<> refresh();
    // The server's record, no fallback; a failure puts back the previous value and is raised.
    QCoro::Task<> refreshCatalog();
    // A quiet reload: no loading state; a failure shows only when there was no value before.
    QCoro::Task<> refreshFromLocal();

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
    PosBootstrap prepare(PosBootstrap loaded);
    void publish(PosBootstrap record) { setState(PosBootstrapState::data(std::move(record))); }

    std::shared_ptr<PosBootstrapRepository> _repository;
    std::shared_ptr<const Clock> _clock;
    std::optional<PosBootstrap> _loaded; // the last record loaded, before availability
    ProductAvailabilityTicker _ticker;
};

extern const Provider<PosBootstrapController> posBootstrapControllerProvider;

} // namespace tpos
