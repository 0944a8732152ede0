#include "features/auth/data/auth_register_context.h"

namespace tpos {

const Provider<AuthRegisterContext> authRegisterContextProvider{
    "authRegisterContext", [](ProviderContainer& container) {
        return std::make_shared<AuthRegisterContext>(container.read(posBootstrapRepositoryProvider));
    }};

QCoro::Task<std::optional<Json>> AuthRegisterContext::loadLocalStoreId() {
    auto loading = _repository->loadLocal();
    const std::optional<PosBootstrap> record = co_await std::move(loading);
    if (!record) co_return std::nullopt;
    co_return record->store.is_object() && record->store.contains("id") ? record->store["id"] : Json();
}

QCoro::Task<> AuthRegisterContext::restoreEmployeeBootstrap(QString phone) {
    auto restoring = _repository->restoreEmployeeBootstrap(std::move(phone));
    co_await std::move(restoring);
}

} // namespace tpos
