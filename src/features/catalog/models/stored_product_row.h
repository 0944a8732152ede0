#pragma once

#include "features/catalog/models/pos_product.h"

#include <QList>
#include <optional>
#include <string_view>

namespace tpos {

// Reads a product row in the very form PosProduct::toJson writes it, straight from its text. The
// terminal keeps its catalogue in that form (100,000 rows in a large shop, read at every start),
// and decoding each row into a JSON value before reading it costs several times the row itself.
// Any other text gives none, and the caller reads the row the general way: keys in another order,
// missing or added, values of another type, white space, an escape in a text, an integer of more
// than 18 digits or a real, text that is not UTF-8. Where it gives a row, it is the row the
// general reader gives for the same text without stock balances beside it.
class StoredProductRow {
public:
    std::optional<PosProduct> read(std::string_view text);

private:
    // The rows of one product carry the same variant list: the list last read is kept and shared
    // with the next row whose list has the same text (its values depend on nothing else: every
    // variant in this form has its own price).
    std::string_view _lastVariantsText;
    QList<PosProductVariant> _lastVariants;
};

} // namespace tpos
