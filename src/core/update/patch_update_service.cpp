#include "core/update/patch_update_service.h"

namespace tpos {

QCoro::Task<PatchUpdater::Status> UnavailablePatchUpdater::checkForUpdate(QString) {
    co_return Status::unavailable;
}

QCoro::Task<> UnavailablePatchUpdater::update(QString) {
    co_return;
}

PatchUpdateService::PatchUpdateService(std::shared_ptr<PatchUpdater> updater)
    : _updater(std::move(updater)) {}

QCoro::Task<PatchUpdateResult> PatchUpdateService::checkAndDownload(bool enabled, QString track) {
    if (!enabled) co_return PatchUpdateResult::disabled;
    if (!_updater || !_updater->isAvailable()) co_return PatchUpdateResult::unavailable;
    const QString chosen = track.trimmed().isEmpty() ? QStringLiteral("stable") : track.trimmed();
    try {
        switch (co_await _updater->checkForUpdate(chosen)) {
        case PatchUpdater::Status::upToDate: co_return PatchUpdateResult::upToDate;
        case PatchUpdater::Status::outdated:
            co_await _updater->update(chosen);
            co_return PatchUpdateResult::readyToRestart;
        case PatchUpdater::Status::restartRequired: co_return PatchUpdateResult::readyToRestart;
        case PatchUpdater::Status::unavailable: co_return PatchUpdateResult::unavailable;
        }
    } catch (const std::exception&) {
        co_return PatchUpdateResult::failed;
    }
    co_return PatchUpdateResult::failed;
}

const Provider<PatchUpdateService> patchUpdateServiceProvider{
    "patchUpdateService", [](ProviderContainer&) {
        return std::make_shared<PatchUpdateService>(std::make_shared<UnavailablePatchUpdater>());
    }};

} // namespace tpos
