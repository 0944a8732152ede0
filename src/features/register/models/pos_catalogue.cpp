#include "features/register/models/pos_catalogue.h"

#include "features/register/models/register_json.h"

namespace tpos {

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
                if (variant.isActive) rows.push_back(product.forVariant(variant));
            }
        } else {
            product.index();
            rows.push_back(std::move(product));
        }
    }
    return rows;
}

} // namespace tpos
