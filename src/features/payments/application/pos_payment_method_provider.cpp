#include "features/payments/application/pos_payment_method_provider.h"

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

} // namespace tpos
