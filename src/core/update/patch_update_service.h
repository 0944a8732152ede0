#pragma once

#include "core/update/app_update_info.h"
#include "core/utils/provider_container.h"

#include <qcorotask.h>

#include <QString>
#include <memory>

namespace tpos {

// The code-push patch updater of the program. This platform has none (the desktop build ships whole
// releases), so the default reports itself unavailable; the interface stays so that a verified
// updater can be added without touching the gate.
class PatchUpdater {
public:
    enum class Status { upToDate, outdated, restartRequired, unavailable };

    virtual ~PatchUpdater() = default;
    virtual bool isAvailable() const = 0;
    virtual QCoro::Task<Status> checkForUpdate(QString track) = 0;
    // Downloads the newer patch, checks it and installs it for the next start.
    virtual QCoro::Task<> update(QString track) = 0;
};

class UnavailablePatchUpdater final : public PatchUpdater {
public:
    bool isAvailable() const override { return false; }
    QCoro::Task<Status> checkForUpdate(QString track) override;
    QCoro::Task<> update(QString track) override;
};

class PatchUpdateService {
public:
    explicit PatchUpdateService(std::shared_ptr<PatchUpdater> updater);
    virtual ~PatchUpdateService() = default;

    // Never fails: errors become `failed`.
    virtual QCoro::Task<PatchUpdateResult> checkAndDownload(bool enabled, QString track);

private:
    std::shared_ptr<PatchUpdater> _updater;
};

extern const Provider<PatchUpdateService> patchUpdateServiceProvider;

} // namespace tpos
