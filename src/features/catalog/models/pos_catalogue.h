#pragma once

#include "core/utils/json.h"
#include "features/catalog/models/pos_product.h"

#include <QList>
#include <functional>

namespace tpos {

class JsonListDocument;

// Turns the server's product list into sellable rows: stock balances merged, products with active
// variants expanded into one row per variant, reply order kept.
class PosCatalogue {
public:
    // Sums of the "stock_balances" list per "product_id" and per "product_variant_id"; balances
    // without a readable quantity are skipped. A value that is not a list fails (JsonTypeError).
    static CatalogueStock readStock(const Json& stockBalances);

    // `products` is the list value of the reply (null reads as empty, a non-list fails). A large
    // catalogue is read on several threads.
    static QList<PosProduct> assemble(const Json& products, const Json& stockBalances);
    // The same rows from the product list of a document (its list is a list), each element decoded
    // on one of several threads.
    static QList<PosProduct> assembleDocument(const JsonListDocument& products, const Json& stockBalances);

    // The rows that match a typed query, in list order: the same answer as testing every row with
    // `matchesQuery`, but a row whose search signature rules the query out is never read.
    static QList<PosProduct> search(const QList<PosProduct>& rows, const CatalogueQuery& query);

private:
    // Elements [begin, end) of a product list read into their rows, appended to `rows`.
    using ElementReader = std::function<void(std::size_t begin, std::size_t end, const CatalogueStock& stock,
                                             QList<PosProduct>& rows)>;
    static QList<PosProduct> assembleElements(std::size_t count, const CatalogueStock& stock,
                                              const ElementReader& read);
    static void appendRows(const Json& element, const CatalogueStock& stock, QList<PosProduct>& rows);
    static void appendRows(PosProduct product, QList<PosProduct>& rows);
};

} // namespace tpos
