#include "features/catalog/models/pos_product_variant.h"

#include "core/api/register_json.h"

namespace tpos {

PosProductVariant PosProductVariant::fromJson(const Json& object, Fils productPriceFils,
                                              std::optional<std::int64_t> stockOverride) {
    using namespace RegisterJson;
    PosProductVariant variant;
    variant.id = rawTextOrEmpty(pick(object, {"id", "uuid"}));
    variant.nameAr = cleanText(object, {"name_ar", "nameAr"});
    variant.nameEn = cleanText(object, {"name_en", "nameEn"});
    variant.name = cleanText(object, {"name", "title"})
                       .value_or(variant.nameAr.value_or(variant.nameEn.value_or(QString())));
    variant.priceFils = filsAmount(object, {"price_fils", "sale_price_fils"}, {"sale_price", "price"})
                            .value_or(productPriceFils);
    variant.sku = cleanText(object, {"sku"});
    variant.barcode = cleanText(object, {"barcode"});
    variant.stockQuantity =
        stockOverride ? stockOverride : quantity(object, {"stock_quantity", "stockQty", "stock_qty"});
    variant.isActive = lenientBool(object, {"available", "is_available", "is_active"}, true);
    return variant;
}

Json PosProductVariant::toJson() const {
    Json json = Json::object();
    json["id"] = id;
    json["name"] = name;
    json["name_ar"] = nameAr;
    json["name_en"] = nameEn;
    json["price_fils"] = priceFils;
    json["sku"] = sku;
    json["barcode"] = barcode;
    json["stock_quantity"] = stockQuantity;
    json["is_active"] = isActive;
    return json;
}

} // namespace tpos
