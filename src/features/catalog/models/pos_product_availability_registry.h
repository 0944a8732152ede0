#pragma once

#include "core/utils/clock.h"
#include "core/utils/json.h"
#include "features/catalog/models/pos_product.h"
#include "features/catalog/models/product_availability_rules.h"

namespace tpos {

// The availability rules in force for the whole process; configured again at every
// register-context load and kept until the next. UI thread only.
class PosProductAvailabilityRegistry {
public:
    static void configure(const Json& themeTokens);
    static const ProductAvailabilityRules& rules();
    static bool isAvailable(const PosProduct& product, const Clock& clock);

private:
    static ProductAvailabilityRules& current();
};

} // namespace tpos
