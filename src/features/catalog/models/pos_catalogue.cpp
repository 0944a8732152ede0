#include "features/catalog/models/pos_catalogue.h"

#include "features/register/models/register_json.h"

namespace tpos {

namespace {
constexpr char kRowSeparator = '\0';
} // namespace

CatalogueStock PosCatalogue::readStock(const Json& stockBalances) {
    CatalogueStock stock;
    for (const Json& balance : JsonRead::strictList(stockBalances, QStringLiteral("stock_balances"))) {
        if (!balance.is_object()) continue;
        const auto quantity = RegisterJson::quantity(RegisterJson::pick(balance, {"quantity"}));
        if (!quantity) continue;
        // A balance naming both a product and a variant counts for both.
        if (const Json* product = RegisterJson::pick(balance, {"product_id"})) {
            stock.byProduct[*JsonRead::asRawText(*product)] += *quantity;
        }
        if (const Json* variant = RegisterJson::pick(balance, {"product_variant_id"})) {
            stock.byVariant[*JsonRead::asRawText(*variant)] += *quantity;
        }
    }
    return stock;
}

QList<PosProduct> PosCatalogue::assemble(const Json& products, const Json& stockBalances) {
    const CatalogueStock stock = readStock(stockBalances);
    const Json& list = JsonRead::strictList(products, QStringLiteral("products"));
    QList<PosProduct> rows;
    rows.reserve(static_cast<qsizetype>(list.size()));
    for (const Json& element : list) {
        if (!element.is_object()) continue;
        PosProduct product = PosProduct::read(element, &stock);
        if (!product.selectedVariantId() && product.hasVariants()) {
            for (const PosProductVariant& variant : product.variants()) {
                if (variant.isActive) rows.push_back(product.rowFor(variant));
            }
        } else {
            rows.push_back(std::move(product));
        }
    }
    // One buffer for every row's searchable text, in row order (see PosProduct).
    auto buffer = std::make_shared<std::string>();
    buffer->reserve(static_cast<std::size_t>(rows.size()) * 160);
    for (PosProduct& row : rows) {
        row._searchOffset = buffer->size();
        row.appendSearchText(*buffer);
        row._searchLength = buffer->size() - row._searchOffset;
        buffer->push_back(kRowSeparator); // so no match runs from one row into the next
    }
    buffer->shrink_to_fit();
    const std::shared_ptr<const std::string> shared = std::move(buffer);
    for (PosProduct& row : rows)
        row._searchText = shared;
    return rows;
}

QList<PosProduct> PosCatalogue::search(const QList<PosProduct>& rows, const CatalogueQuery& query) {
    if (query.isEmpty() || rows.isEmpty()) return rows;
    // The single pass needs rows of one buffer in buffer order, and a query that cannot span a
    // separator; anything else is tested row by row.
    const auto& buffer = rows.first()._searchText;
    bool onePass = buffer && query.utf8().find(kRowSeparator) == std::string::npos;
    for (qsizetype i = 1; onePass && i < rows.size(); ++i) {
        onePass = rows[i]._searchText == buffer && rows[i]._searchOffset > rows[i - 1]._searchOffset;
    }
    QList<PosProduct> hits;
    if (!onePass) {
        for (const PosProduct& row : rows) {
            if (row.matchesQuery(query)) hits.push_back(row);
        }
        return hits;
    }
    const std::string_view text(*buffer);
    const std::size_t needle = query.utf8().size();
    qsizetype row = 0;
    std::size_t from = rows.first()._searchOffset;
    while (row < rows.size()) {
        const std::ptrdiff_t found = query.indexIn(text, from);
        if (found < 0) break;
        const auto at = static_cast<std::size_t>(found);
        // Rows ending before the match cannot hold it.
        while (row < rows.size() && rows[row]._searchOffset + rows[row]._searchLength < at + needle)
            ++row;
        if (row == rows.size()) break;
        const PosProduct& candidate = rows[row];
        if (at >= candidate._searchOffset) {
            hits.push_back(candidate);
            ++row;
            if (row < rows.size()) from = rows[row]._searchOffset;
        } else {
            from = candidate._searchOffset; // the match lies in text of a row not in the list
        }
    }
    return hits;
}

} // namespace tpos
