#pragma once

#include "features/catalog/models/pos_product.h"
#include "features/catalog/models/pos_product_variant.h"

#include <optional>

namespace tpos {

// A scanned code resolved to the catalogue row to add to the cart, with the variant it names.
struct ProductLookupResult {
    PosProduct product;
    std::optional<PosProductVariant> variant;
};

} // namespace tpos
