#pragma once

#include "core/api/api_client.h"
#include "core/errors/app_exception.h"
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
#include <vector>

namespace tpos {

// Why a stored register context cannot serve a start without the server, in both languages. These
// checks matter only offline: with a connection the server has the last word.
struct OfflineUseRefusal {
    QString arabicMessage;
    QString englishMessage;
    AppExceptionType type = AppExceptionType::forbidden;
    // The row of the translation table that words it.
    const char* textKey = nullptr;
};

// The stored context as a start reads it: a record that passed every check that does not depend on
// the connection, and the offline check's refusal, if any.
struct StoredPosContext {
    PosBootstrap record;
    std::optional<OfflineUseRefusal> offlineRefusal;
};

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
        // What the terminal holds that the server has not accepted yet (queue entries, unfinished
        // operations, records owing their entry): a switch to another store refuses while it is
        // not 0. Without it nothing is counted.
        std::function<QCoro::Task<int>()> unsyncedWork;
    };

    PosBootstrapRepository(std::shared_ptr<ApiClient> api, std::shared_ptr<OfflineStore> store,
                           std::shared_ptr<OfflineQueue> queue,
                           std::shared_ptr<const Clock> clock = std::make_shared<SystemClock>(),
                           UuidGenerator newId = uuidV4, Hooks hooks = {});

    // Server first; the stored copy when the server is offline, times out, fails with 5xx or 404.
    QCoro::Task<PosBootstrap> load();
    // The stored copy validated as an offline start; none when nothing is stored.
    QCoro::Task<std::optional<PosBootstrap>> loadLocal();
    // The stored copy for a start that may still reach the server: raises for a record that is not
    // usable at all (no store, staff identity, device or register; a blocked account or store; no
    // POS permission) and reports the offline checks' refusal instead of raising it.
    QCoro::Task<std::optional<StoredPosContext>> loadLocalForStart();
    // The members but the products of the stored copy last read, while `text` is still that copy.
    std::optional<Json> membersIfLastRead(const std::string& text) const;
    // The server path of load() without the fallback.
    QCoro::Task<PosBootstrap> refreshCatalog();
    QCoro::Task<> saveLocal(PosBootstrap record);

    // The record of a server load, handed once to the reload of the published context that follows
    // it, so that a context the terminal has just downloaded (a sign-in's first synchronisation, a
    // synchronisation asked for by hand, the staff list's full synchronisation) is not downloaded
    // again at once. `offerNextServerLoad` before that load; the next load, when the server
    // answers, makes the offer good (a load that fails withdraws it, and so does a later server
    // answer: the offer is always the last one stored); `takeServerLoadOffer` gives the record
    // once and closes the offer, filled or not. Choosing a register withdraws it.
    void offerNextServerLoad();
    std::optional<PosBootstrap> takeServerLoadOffer();
    // Makes the signed-in account's own stored copy the active one, when it has one.
    QCoro::Task<> restoreEmployeeBootstrap(QString phone);

    // The terminal's stable device code ("pos-" + UUID), made and stored on first use.
    QCoro::Task<QString> deviceCode();

    // Linking this terminal to a register of the store (pos_bootstrap_provisioning.cpp). Every one
    // raises AppException: the client's errors unchanged, and the validation errors of a register
    // or device that has neither id nor code.
    // The store's usable registers (an id or a code), in reply order.
    QCoro::Task<std::vector<PosRegister>> fetchRegisters();
    // Records the register as this terminal's (metadata and register headers).
    QCoro::Task<> selectRegister(PosRegister posRegister);
    // Selects the register, then links this terminal to it on the server.
    QCoro::Task<PosDevice> provisionDeviceForRegister(PosRegister posRegister);
    // Creates a register on the server and selects it.
    QCoro::Task<PosRegister> provisionDefaultRegister();
    // A new register with this terminal linked to it.
    QCoro::Task<PosRegister> provisionDefaultContext();

private:
    QCoro::Task<PosBootstrap> loadRemote();
    QCoro::Task<> clearLocalDataWhenStoreChanges(PosBootstrap record);
    QCoro::Task<> applyPersistedContextHeaders();
    QCoro::Task<> persistAndApplyContext(PosBootstrap record);
    QCoro::Task<> persistDevice(PosDevice device);
    QCoro::Task<> cacheProductModifiers(std::shared_ptr<const Json> data);
    QCoro::Task<> saveEmployeesFromBootstrap(std::shared_ptr<const Json> data);
    // The store object of the stored copy (null when it has none); none when nothing is stored.
    QCoro::Task<std::optional<Json>> storedStoreObject();
    QCoro::Task<> writeContextText(QString key, std::string text);
    void startImagePrefetch(const PosBootstrap& record) const;

    // The stored context as last read: its text, the record and its members but the products. A
    // start reads it two or three times (before and after its synchronisation); with a large
    // catalogue each reading costs more than all the rest of the start, so an unchanged text is
    // not read again.
    struct StoredRead {
        std::string text;
        PosBootstrap record;
        Json members;
    };
    QCoro::Task<std::shared_ptr<const StoredRead>> readStoredText(std::string text) const;
    std::shared_ptr<const StoredRead> _lastStoredRead;

    bool _serverLoadAwaited = false;
    std::optional<PosBootstrap> _serverLoadOffered;

    std::shared_ptr<ApiClient> _api;
    std::shared_ptr<OfflineStore> _store;
    std::shared_ptr<OfflineQueue> _queue;
    std::shared_ptr<const Clock> _clock;
    UuidGenerator _newId;
    Hooks _hooks;
};

// Raises the first failed check of a register context as an AppException. The stored copy must
// also name its device and register, carry a saving time not in the future and allow offline sales.
// `offlineChecks` false leaves out the checks of offlineUseRefusal.
void validatePosBootstrap(const PosBootstrap& record, const Json& raw, bool storedCopy, UtcTime now,
                          bool offlineChecks = true);
// The stored copy's saving time (present, not in the future) and its permission to sell offline.
std::optional<OfflineUseRefusal> offlineUseRefusal(const Json& raw, UtcTime now);

// Defined by the composition root (app/), which fills the hooks from the features that own them.
extern const Provider<PosBootstrapRepository> posBootstrapRepositoryProvider;

} // namespace tpos
