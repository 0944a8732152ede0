#include "features/register/application/pos_bootstrap_controller.h"

#include "core/errors/app_exception.h"
#include "core/sync/connectivity_monitor.h"
#include "core/utils/background_task.h"
#include "core/utils/detached_task.h"
#include "features/catalog/models/pos_category_color_registry.h"
#include "features/catalog/models/pos_product_availability_registry.h"
#include "features/catalog/models/product_availability_rules.h"

#include <QFutureWatcher>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>
#include <qcorosignal.h>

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

QCoro::Task<bool> PosBootstrapController::publishLoaded(PosBootstrap loaded, std::uint64_t load) {
    if (overtaken(load)) {
        releaseInBackground(std::move(loaded));
        co_return false;
    }
    struct Prepared {
        PosBootstrap loaded;
        PosBootstrap shown;
    };
    auto input = std::make_shared<PosBootstrap>(std::move(loaded));
    const UtcTime now = _clock->now();
    // The record, its own rules and the time go in; nothing the screens hold is touched there.
    // (Handed back by pointer: a result is copied out of its future.)
    QFuture<std::shared_ptr<Prepared>> preparing = QtConcurrent::run(&backgroundPool(), [input, now] {
        auto out = std::make_shared<Prepared>();
        out->shown = withCurrentAvailability(
            *input, ProductAvailabilityRules::fromThemeTokens(input->themeTokens), now);
        out->loaded = std::move(*input);
        return out;
    });
    // Watched from this object: a controller gone meanwhile (the program's services taken down) is
    // never resumed.
    auto* watcher = new QFutureWatcher<std::shared_ptr<Prepared>>(this);
    watcher->setFuture(preparing);
    if (!preparing.isFinished()) co_await qCoro(watcher, &QFutureWatcherBase::finished);
    watcher->deleteLater();
    std::shared_ptr<Prepared> prepared = preparing.result();
    input.reset();
    if (overtaken(load)) {
        releaseInBackground(std::move(prepared));
        co_return false;
    }
    end(load);
    // With a real catalogue the record replaced is the last holder of a hundred thousand rows:
    // freeing them would hold up the screen that waits for the new one.
    if (_loaded) releaseInBackground(std::move(*_loaded));
    _loaded = std::move(prepared->loaded);
    PosCategoryColorRegistry::configure(_loaded->themeTokens);
    PosProductAvailabilityRegistry::configure(_loaded->themeTokens);
    publish(std::move(prepared->shown));
    releaseInBackground(std::move(prepared));
    co_return true;
}

void PosBootstrapController::replaceLoaded(PosBootstrap record) {
    // A load still under way read the server before this change: it must not put the old figures
    // back.
    end(startLoad());
    if (_loaded) releaseInBackground(std::move(*_loaded));
    _loaded = record;
    publish(withCurrentAvailability(record, PosProductAvailabilityRegistry::rules(), _clock->now()));
}

QCoro::Task<> PosBootstrapController::build() {
    // Every await below may end after the controller has gone (the program's services taken down
    // with a load under way): nothing of it is touched then. The repository stays for its own load.
    const QPointer<PosBootstrapController> self(this);
    const std::shared_ptr<PosBootstrapRepository> repository = _repository;
    _ticker.stop();
    // A new session: no load started before this one may change the context any more.
    const std::uint64_t load = startLoad();
    end(load);
    _session = load;
    // The server's record of a load made just for this build (a sign-in's first synchronisation
    // downloaded it): it is what the server would answer again. Counted as a reload until its
    // availability pass is through and it is published.
    if (std::optional<PosBootstrap> loaded = repository->takeServerLoadOffer()) {
        ++_reloads;
        auto publishing = publishLoaded(std::move(*loaded), load);
        const bool published = co_await std::move(publishing);
        if (!self) co_return;
        if (published || _session == load) _ticker.start();
        --_reloads;
        co_return;
    }
    setState(PosBootstrapState::loading());
    std::optional<PosBootstrap> stored;
    try {
        auto reading = repository->loadLocal();
        stored = co_await std::move(reading);
    } catch (const std::exception&) {
        // Not usable as it stands (no stamp, a stamp from the future, offline sales refused): the
        // server's copy decides, as it would have anyway.
    }
    if (!self) co_return;
    if (stored) {
        auto publishing = publishLoaded(std::move(*stored), load);
        const bool published = co_await std::move(publishing);
        if (!self) co_return;
        // Overtaken by a quiet reload of this session, the ticker works from that one's record.
        if (published || _session == load) _ticker.start();
        if (!published || (_connected && !_connected())) co_return;
    }
    ++_reloads;
    try {
        PosBootstrap loaded = co_await repository->load();
        if (!self) co_return;
        auto publishing = publishLoaded(std::move(loaded), load);
        const bool published = co_await std::move(publishing);
        if (!self) co_return;
        if (published || (_session == load && _loaded)) _ticker.start();
    } catch (const std::exception& error) {
        if (!self) co_return;
        if (!overtaken(load)) {
            end(load);
            _ticker.stop();
            setState(PosBootstrapState::error(errorDisplayText(error)));
        }
    }
    --_reloads;
}

QCoro::Task<> PosBootstrapController::refresh() {
    const QPointer<PosBootstrapController> self(this);
    const std::shared_ptr<PosBootstrapRepository> repository = _repository;
    const std::uint64_t load = startLoad();
    setState(PosBootstrapState::loading(state().value()));
    try {
        PosBootstrap loaded = co_await repository->load();
        if (!self) co_return;
        auto publishing = publishLoaded(std::move(loaded), load);
        co_await std::move(publishing);
    } catch (const std::exception& error) {
        if (!self) co_return;
        if (!overtaken(load)) {
            end(load);
            setState(PosBootstrapState::error(errorDisplayText(error), state().value()));
        }
    }
}

QCoro::Task<> PosBootstrapController::refreshCatalog() {
    const QPointer<PosBootstrapController> self(this);
    const std::shared_ptr<PosBootstrapRepository> repository = _repository;
    const std::uint64_t load = startLoad();
    const PosBootstrapState previous = state();
    std::exception_ptr failure;
    try {
        PosBootstrap loaded = co_await repository->refreshCatalog();
        if (!self) co_return;
        auto publishing = publishLoaded(std::move(loaded), load);
        co_await std::move(publishing);
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    // The caller hears of the failure either way. What the screens have stays, unless a load that
    // began meanwhile left them without a context and none has ended since this one began.
    if (self && !overtaken(load) && previous.hasValue() && !state().hasValue()) {
        end(load);
        setState(previous);
    }
    std::rethrow_exception(failure);
}

QCoro::Task<> PosBootstrapController::refreshFromLocal() {
    const QPointer<PosBootstrapController> self(this);
    const std::shared_ptr<PosBootstrapRepository> repository = _repository;
    const std::uint64_t load = startLoad();
    try {
        PosBootstrap loaded = co_await repository->load();
        if (!self) co_return;
        auto publishing = publishLoaded(std::move(loaded), load);
        co_await std::move(publishing);
    } catch (const std::exception& error) {
        if (!self) co_return;
        // A failure that changes nothing ends nothing: an earlier load may still bring a context.
        if (!overtaken(load) && !state().hasValue()) {
            end(load);
            setState(PosBootstrapState::error(errorDisplayText(error)));
        }
    }
}

QCoro::Task<> PosBootstrapController::refreshFromLocalAfter(std::function<QCoro::Task<>()> download) {
    const QPointer<PosBootstrapController> self(this);
    const std::shared_ptr<PosBootstrapRepository> repository = _repository;
    // Numbered before the download: whatever is published while it runs (a later reload, a change
    // made on this terminal, a new session) must not be replaced by what it brought.
    const std::uint64_t load = startLoad();
    repository->offerNextServerLoad();
    std::exception_ptr failure;
    try {
        auto downloading = download();
        co_await std::move(downloading);
    } catch (...) {
        failure = std::current_exception();
    }
    std::optional<PosBootstrap> downloaded = repository->takeServerLoadOffer();
    if (failure || !self) {
        if (downloaded) releaseInBackground(std::move(*downloaded));
        if (failure) std::rethrow_exception(failure);
        co_return;
    }
    if (downloaded) {
        auto publishing = publishLoaded(std::move(*downloaded), load);
        const bool published = co_await std::move(publishing);
        if (published || !self) co_return;
    }
    // Nothing downloaded (no connection, the server failing, a run shared with one that did not
    // reload the context), or overtaken meanwhile: the quiet reload asks the server itself.
    auto reloading = refreshFromLocal();
    co_await std::move(reloading);
}

} // namespace tpos
