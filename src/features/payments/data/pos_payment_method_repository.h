#pragma once

#include "features/payments/models/pos_payment_method.h"

#include <qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace tpos {

class ApiClient;

// A method the server created. The catalogue reload after it may fail (the connection dropped in
// between): the method exists all the same, and a second request would create it twice.
struct CreatedPaymentMethod {
    PosPaymentMethod method;
    std::optional<QString> refreshFailure; // why the register context does not list it yet
};

// Creates a store payment method on the server, then reloads the catalogue so the register context
// lists it.
class PosPaymentMethodRepository {
public:
    using CatalogueReload = std::function<QCoro::Task<>()>;

    PosPaymentMethodRepository(std::shared_ptr<ApiClient> api, CatalogueReload reloadCatalogue)
        : _api(std::move(api)), _reloadCatalogue(std::move(reloadCatalogue)) {}

    // A refused request raises the client's error and reloads nothing. Once the server has
    // accepted the method nothing is raised: a failed reload is told in `refreshFailure`.
    QCoro::Task<CreatedPaymentMethod> create(QString nameAr, QString nameEn);

private:
    std::shared_ptr<ApiClient> _api;
    CatalogueReload _reloadCatalogue;
};

} // namespace tpos
