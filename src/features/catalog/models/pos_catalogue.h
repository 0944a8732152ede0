#pragma once

#include "core/utils/json.h"
#include "features/catalog/models/pos_product.h"

#include <QList>

namespace tpos {

// Turns the server's product list into sellable rows: stock balances merged, products with active
// variants expanded into one row per variant, reply order kept.
class PosCatalogue {
public:
    // Sums of the "stock_balances" list per "product_id" and per "product_variant_id"; balances
    // without a readable quantity are skipped. A value that is not a list fails (JsonTypeError).
    static CatalogueStock readStock(const Json& stockBalances);

    // `products` is the list value of the reply (null reads as empty, a non-list fails).
    static QList<PosProduct> assemble(const Json& products, const Json& stockBalances);

    // The rows that match a typed query, in list order: the same answer as testing every row
    // with `matchesQuery`, in one pass over the catalogue's search text when the rows are (a part
    // of) one assembled catalogue in order.
    static QList<PosProduct> search(const QList<PosProduct>& rows, const CatalogueQuery& query);
};

} // namespace tpos
