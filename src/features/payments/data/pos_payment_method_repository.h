#pragma once

#include "features/payments/models/pos_payment_method.h"

#include <qcorotask.h>

#include <functional>
#include <memory>

namespace tpos {

class ApiClient;

// Creates a store payment method on the server, then reloads the catalogue so the register context
// lists it.
class PosPaymentMethodRepository {
public:
    using CatalogueReload = std::function<QCoro::Task<>()>;

    PosPaymentMethodRepository(std::shared_ptr<ApiClient> api, CatalogueReload reloadCatalogue)
        : _api(std::move(api)), _reloadCatalogue(std::move(reloadCatalogue)) {}

    // A refused request raises the client's error and reloads nothing; a failed reload after the
    // method was created raises that error.
    QCoro::Task<PosPaymentMethod> create(QString nameAr, QString nameEn);

private:
    std::shared_ptr<ApiClient> _api;
    CatalogueReload _reloadCatalogue;
};

} // namespace tpos
