#include "features/payments/data/pos_payment_method_repository.h"

#include "core/api/api_client.h"
#include "core/errors/app_exception.h"
#include "core/errors/app_logger.h"

namespace tpos {

QCoro::Task<CreatedPaymentMethod> PosPaymentMethodRepository::create(QString nameAr, QString nameEn) {
    auto request = _api->createPosPaymentMethod(nameAr, nameEn);
    const ApiEnvelope reply = co_await std::move(request);
    CreatedPaymentMethod created{PosPaymentMethod::fromJson(reply.data), std::nullopt};
    if (_reloadCatalogue) {
        try {
            auto reload = _reloadCatalogue();
            co_await std::move(reload);
        } catch (const std::exception& error) {
            created.refreshFailure = errorDisplayText(error);
            AppLogger::event(QStringLiteral("payment_method.catalogue_refresh_failed"),
                             {{"error", *created.refreshFailure}});
        }
    }
    co_return created;
}

} // namespace tpos
