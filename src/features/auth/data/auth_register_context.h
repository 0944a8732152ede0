#pragma once

#include "core/utils/json.h"
#include "core/utils/provider_container.h"
#include "features/register/data/pos_bootstrap_repository.h"

#include <qcorotask.h>

#include <memory>
#include <optional>

namespace tpos {

// What sign-in needs of the register context kept on this terminal: its store's id, and bringing
// back the context kept for a store account that signs in offline. Both go through the register
// context's own repository, so a kept context is checked the same way wherever it is read.
class AuthRegisterContext {
public:
    explicit AuthRegisterContext(std::shared_ptr<PosBootstrapRepository> repository)
        : _repository(std::move(repository)) {}

    // The kept context's store "id" (any JSON value, null when the store has none); none when no
    // context is kept. Throws when the kept context is not usable at all (the offline checks of
    // offlineUseRefusal are left to the start-up validation).
    QCoro::Task<std::optional<Json>> loadLocalStoreId();
    // Marks the phone as the signed-in account and makes its kept context the active one.
    QCoro::Task<> restoreEmployeeBootstrap(QString phone);
    // A sign-out: a context downloaded for the session that ends is handed to no later reload.
    void withdrawServerLoadOffer();

private:
    std::shared_ptr<PosBootstrapRepository> _repository;
};

extern const Provider<AuthRegisterContext> authRegisterContextProvider;

} // namespace tpos
