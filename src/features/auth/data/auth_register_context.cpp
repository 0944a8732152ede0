#include "features/auth/data/auth_register_context.h"

namespace tpos {

const Provider<AuthRegisterContext> authRegisterContextProvider{
    "authRegisterContext", [](ProviderContainer& container) {
        return std::make_shared<AuthRegisterContext>(container.read(posBootstrapRepositoryProvider));
    }};

QCoro::Task<std::optional<Json>> AuthRegisterContext::loadLocalStoreId() {
    // The checks that only matter offline are the start-up's to weigh against the connection: a
    // session is not ended for them.
    auto loading = _repository->loadLocalForStart();
    const std::optional<StoredPosContext> stored = co_await std::move(loading);
    if (!stored) co_return std::nullopt;
    const Json& store = stored->record.store;
    co_return store.is_object() && store.contains("id") ? store["id"] : Json();
}

QCoro::Task<> AuthRegisterContext::restoreEmployeeBootstrap(QString phone) {
    auto restoring = _repository->restoreEmployeeBootstrap(std::move(phone));
    co_await std::move(restoring);
}

void AuthRegisterContext::withdrawServerLoadOffer() {
    _repository->takeServerLoadOffer();
}

} // namespace tpos
