#include "features/sync/application/periodic_sync_controller.h"

#include "core/api/api_client.h"
#include "core/errors/app_exception.h"
#include "core/utils/detached_task.h"
#include "features/register/application/pos_bootstrap_controller.h"
#include "features/sync/data/sync_service.h"

#include <stdexcept>

namespace tpos {

const Provider<PeriodicSyncController> periodicSyncControllerProvider{
    "periodicSync", [](ProviderContainer& container) -> std::shared_ptr<PeriodicSyncController> {
        PeriodicSyncController::Collaborators with;
        with.sync = container.read(syncServiceProvider);
        with.api = container.read(apiClientProvider);
        with.bootstrap = container.read(posBootstrapControllerProvider);
        return std::make_shared<PeriodicSyncController>(std::move(with));
    }};

namespace {

// The server refused the request itself (validation, forbidden, unauthorised, not found): the
// register context is no longer valid. Outages and server errors say nothing about it.
bool contextRefused(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const AppException& failure) {
        return !failure.isUnreachable();
    } catch (...) {
        return false;
    }
}

} // namespace

PeriodicSyncController::PeriodicSyncController(Collaborators collaborators,
                                               std::chrono::milliseconds interval)
    : _c(std::move(collaborators)) {
    if (!_c.sync || !_c.api)
        throw std::invalid_argument("PeriodicSyncController needs a sync service and a client");
    _timer.setInterval(interval);
    connect(&_timer, &QTimer::timeout, this, [this] { startStep(); });
}

void PeriodicSyncController::sellingScreenShown() {
    if (_screens++ > 0) return;
    startStep();
    _timer.start();
}

void PeriodicSyncController::sellingScreenHidden() {
    if (_screens == 0 || --_screens > 0) return;
    _timer.stop();
    ++_generation;
}

void PeriodicSyncController::startStep() {
    runDetached(QStringLiteral("sync.periodic"),
                [self = shared_from_this()]() { return self->synchronizeIfOnline(); });
}

QCoro::Task<> PeriodicSyncController::synchronizeIfOnline() {
    if (!isActive()) co_return;
    const std::uint64_t generation = _generation;
    auto step = runStep([this, generation] { return isActive() && _generation == generation; });
    co_await std::move(step);
}

QCoro::Task<> PeriodicSyncController::sendNow() {
    auto step = runStep([] { return true; });
    co_await std::move(step);
}

QCoro::Task<> PeriodicSyncController::runStep(std::function<bool()> stillShown) {
    struct Finished {
        PeriodicSyncController* controller;
        ~Finished() {
            --controller->_running;
            Q_EMIT controller->stepFinished();
        }
    } finished{this};
    ++_running;
    std::exception_ptr failure;
    try {
        auto online = _c.sync->isOnline();
        if (!co_await std::move(online)) co_return;
        auto check = _c.api->validatePosContext();
        co_await std::move(check);
        auto run = _c.sync->synchronize(false);
        const SyncResult result = co_await std::move(run);
        if (!stillShown()) co_return;
        if (result.pulled > 0 && _c.bootstrap) {
            auto reload = _c.bootstrap->refreshFromLocal();
            co_await std::move(reload);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && contextRefused(failure) && stillShown() && _c.bootstrap) {
        auto rebuild = _c.bootstrap->build();
        co_await std::move(rebuild);
    }
}

} // namespace tpos
