#include "features/catalog/models/pos_product_availability_registry.h"

namespace tpos {

ProductAvailabilityRules& PosProductAvailabilityRegistry::current() {
    static ProductAvailabilityRules rules;
    return rules;
}

void PosProductAvailabilityRegistry::configure(const Json& themeTokens) {
    current() = ProductAvailabilityRules::fromThemeTokens(themeTokens);
}

const ProductAvailabilityRules& PosProductAvailabilityRegistry::rules() {
    return current();
}

bool PosProductAvailabilityRegistry::isAvailable(const PosProduct& product, const Clock& clock) {
    return current().isAvailable(product, clock.now());
}

} // namespace tpos
