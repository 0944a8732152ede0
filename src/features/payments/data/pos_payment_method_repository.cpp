#include "features/payments/data/pos_payment_method_repository.h"

#include "core/api/api_client.h"

namespace tpos {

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
