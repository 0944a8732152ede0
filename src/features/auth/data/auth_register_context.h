#pragma once

#include "core/offline/offline_store.h"
#include "core/utils/json.h"
#include "core/utils/provider_container.h"

#include <qcorotask.h>

#include <memory>
#include <optional>

namespace tpos {

// What sign-in needs of the register context kept on this terminal: its store's id, and bringing
// back the context kept for a store account that signs in offline.
class AuthRegisterContext {
public:
    virtual ~AuthRegisterContext() = default;
    // The kept context's store "id" (any JSON value, null when the store has none); none when no
    // context is kept. Throws when the kept context cannot be read.
    virtual QCoro::Task<std::optional<Json>> loadLocalStoreId() = 0;
    // Marks the phone as the signed-in account and makes its kept context the active one.
    virtual QCoro::Task<> restoreEmployeeBootstrap(QString phone) = 0;
};

// Reads the context where the register-context repository keeps it: collection "bootstrap", key
// "active", and one copy per account under "employee_" + phone.
class StoredRegisterContext final : public AuthRegisterContext {
public:
    explicit StoredRegisterContext(std::shared_ptr<OfflineStore> store) : _store(std::move(store)) {}
    QCoro::Task<std::optional<Json>> loadLocalStoreId() override;
    QCoro::Task<> restoreEmployeeBootstrap(QString phone) override;

private:
    std::shared_ptr<OfflineStore> _store;
};

extern const Provider<AuthRegisterContext> authRegisterContextProvider;

} // namespace tpos
