#pragma once

#include "core/utils/provider_container.h"
#include "features/payments/data/pos_payment_method_repository.h"

namespace tpos {

// The repository of store payment methods, reloading the catalogue through the register context's
// controller after each creation.
extern const Provider<PosPaymentMethodRepository> posPaymentMethodRepositoryProvider;

} // namespace tpos
