#pragma once

#include "core/utils/async_value.h"
#include "core/utils/provider_container.h"
#include "core/utils/state_notifier.h"

#include <memory>

namespace tpos {

class AuthRepository;

// Whether a usable store-account session exists, as `AuthRepository::restoreSession` answers it.
// Evaluated when first read; sign-in and sign-out invalidate it so that it is evaluated again.
class AuthSession : public StateNotifier<AsyncValue<bool>> {
    Q_OBJECT
public:
    explicit AuthSession(std::shared_ptr<AuthRepository> repository);

    // Evaluates again; the previous answer stays visible while loading. An older evaluation that
    // ends later is dropped.
    void invalidate();

private:
    void finish(int generation, AsyncValue<bool> value);

    std::shared_ptr<AuthRepository> _repository;
    int _generation = 0;
};

extern const Provider<AuthSession> authSessionProvider;

} // namespace tpos
