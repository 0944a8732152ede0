#pragma once

#include "core/api/api_client.h"
#include "core/offline/offline_queue.h"
#include "core/offline/offline_store.h"
#include "core/utils/clock.h"
#include "core/utils/provider_container.h"
#include "core/utils/uuid.h"
#include "features/register/models/pos_bootstrap.h"

#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace tpos {

// Gets the register context onto the terminal and keeps it usable offline: the server's record
// first (validated, stored, its staff and modifier groups cached, its register headers sent with
// every later request), the stored copy when the server cannot be reached.
class PosBootstrapRepository {
public:
    static inline const QString collection = QStringLiteral("bootstrap");
    static inline const QString activeKey = QStringLiteral("active");

    // Work that belongs to other parts of the terminal, passed in so the repository need not own it:
    // starting the picture download for the selling tiles (nobody waits for it), and seeding the local
    // stock balances from a stored record. Either may be left empty.
    struct Hooks {
        std::function<void(QStringList urls)> prefetchImages;
        std::function<QCoro::Task<>(PosBootstrap record)> seedStock;
    };

    PosBootstrapRepository(std::shared_ptr<ApiClient> api, std::shared_ptr<OfflineStore> store,
                           std::shared_ptr<OfflineQueue> queue,
                           std::shared_ptr<const Clock> clock = std::make_shared<SystemClock>(),
                           UuidGenerator newId = uuidV4, Hooks hooks = {});

    // Server first; the stored copy when the server is offline, times out, fails with 5xx or 404.
    QCoro::Task<PosBootstrap> load();
    // The stored copy validated as an offline start; none when nothing is stored.
    QCoro::Task<std::optional<PosBootstrap>> loadLocal();
    // The server path of load() without the fallback.
    QCoro::Task<PosBootstrap> refreshCatalog();
    QCoro::Task<> saveLocal(PosBootstrap record);
    // Makes the signed-in account's own stored copy the active one, when it has one.
    QCoro::Task<> restoreEmployeeBootstrap(QString phone);

    // The terminal's stable device code ("pos-" + UUID), made and stored on first use.
    QCoro::Task<QString> deviceCode();

private:
    QCoro::Task<PosBootstrap> loadRemote();
    QCoro::Task<> clearLocalDataWhenStoreChanges(PosBootstrap record);
    QCoro::Task<> applyPersistedContextHeaders();
    QCoro::Task<> persistAndApplyContext(PosBootstrap record);
    QCoro::Task<> cacheProductModifiers(Json data);
    QCoro::Task<> saveEmployeesFromBootstrap(Json data);
    void startImagePrefetch(const PosBootstrap& record) const;

    std::shared_ptr<ApiClient> _api;
    std::shared_ptr<OfflineStore> _store;
    std::shared_ptr<OfflineQueue> _queue;
    std::shared_ptr<const Clock> _clock;
    UuidGenerator _newId;
    Hooks _hooks;
};

// Raises the first failed check of a register context as an AppException. The stored copy must
// also name its device and register, carry a saving time not in the future and allow offline sales.
void validatePosBootstrap(const PosBootstrap& record, const Json& raw, bool storedCopy, UtcTime now);

extern const Provider<PosBootstrapRepository> posBootstrapRepositoryProvider;

} // namespace tpos
