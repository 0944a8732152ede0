#include "features/payments/data/pos_payment_method_repository.h"

#include "core/api/api_client.h"
#include "features/register/application/pos_bootstrap_controller.h"

namespace tpos {

const Provider<PosPaymentMethodRepository> posPaymentMethodRepositoryProvider{
    "posPaymentMethodRepository", [](ProviderContainer& container) {
        // The controller is read when a method is created, not when the repository is built.
        ProviderContainer* scope = &container;
        return std::make_shared<PosPaymentMethodRepository>(
            container.read(apiClientProvider), [scope]() -> QCoro::Task<> {
                auto controller = scope->read(posBootstrapControllerProvider);
                auto reload = controller->refreshCatalog();
                co_await std::move(reload);
            });
    }};

QCoro::Task<PosPaymentMethod> PosPaymentMethodRepository::create(QString nameAr, QString nameEn) {
    auto request = _api->createPosPaymentMethod(nameAr, nameEn);
    const ApiEnvelope reply = co_await std::move(request);
    const PosPaymentMethod method = PosPaymentMethod::fromJson(reply.data);
    if (_reloadCatalogue) {
        auto reload = _reloadCatalogue();
        co_await std::move(reload);
    }
    co_return method;
}

} // namespace tpos
