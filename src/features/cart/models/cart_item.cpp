#include "features/cart/models/cart_item.h"

#include "core/api/register_json.h"
#include "core/money/fils_arithmetic.h"
#include "core/utils/json_read.h"
#include "features/inventory/models/stock_key.h"

#include <algorithm>

namespace tpos {

namespace {

// Integers of a line: reals and decimal texts truncated toward zero ("250.9" reads 250).
std::optional<std::int64_t> lineInteger(const Json* value) {
    if (!value) return std::nullopt;
    return JsonRead::asRoundedInteger(*value, JsonRead::Rounding::truncate, true);
}

const Json* lineField(const Json& object, const char* key) {
    return JsonRead::firstNonNull(object, {key});
}

using JsonRead::rawText;

std::optional<QString> cleanedLineText(const Json* value) {
    if (!value) return std::nullopt;
    const QString text = JsonRead::asRawText(*value).value_or(QString()).trimmed();
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

std::optional<QString> firstNotBlank(std::initializer_list<const std::optional<QString>*> names) {
    for (const auto* name : names) {
        if (*name && !(*name)->trimmed().isEmpty()) return (*name)->trimmed();
    }
    return std::nullopt;
}

struct ModifierEntry {
    QString groupType;
    std::optional<QString> groupId;
    std::optional<QString> id;
    std::int64_t priceFils;
    QString sortText;
};

ModifierEntry normalise(const Json& modifier) {
    ModifierEntry entry;
    const Json* groupType = lineField(modifier, "group_type");
    entry.groupType =
        groupType ? JsonRead::asRawText(*groupType)->trimmed().toLower() : QStringLiteral("modifier");
    if (const Json* groupId = lineField(modifier, "group_id")) entry.groupId = JsonRead::asRawText(*groupId);
    if (const Json* id = lineField(modifier, "id")) entry.id = JsonRead::asRawText(*id);
    entry.priceFils = lineInteger(lineField(modifier, "price_fils")).value_or(0);
    entry.sortText = entry.groupType + QLatin1Char(':') + entry.groupId.value_or(QStringLiteral("null")) +
                     QLatin1Char(':') + entry.id.value_or(QStringLiteral("null"));
    return entry;
}

} // namespace

CartItem CartItem::fromProduct(const PosProduct& product, const CartItemInput& input) {
    CartItem line;
    const std::optional<PosProductVariant> variant =
        input.variant ? input.variant : product.selectedVariant();
    const bool arabic = input.locale && input.locale->language() == QLocale::Arabic;
    const std::optional<QString> plainName = product.name();
    const auto name = arabic ? firstNotBlank({&product.nameAr(), &product.nameEn(), &plainName})
                             : firstNotBlank({&product.nameEn(), &product.nameAr(), &plainName});
    line.productId = product.id();
    line.name = name.value_or(product.name());
    line.nameAr = product.nameAr().value_or(product.name());
    line.nameEn = product.nameEn().value_or(product.name());
    line.unitPriceFils = variant ? variant->priceFils : product.priceFils();
    line.quantity = input.quantity;
    line.categoryId = product.categoryId();
    line.sku = product.sku();
    line.barcode = product.barcode();
    if (variant) {
        const std::optional<QString> variantPlain = variant->name;
        line.productVariantId = variant->id;
        line.variantName = arabic ? firstNotBlank({&variant->nameAr, &variant->nameEn, &variantPlain})
                                  : firstNotBlank({&variant->nameEn, &variant->nameAr, &variantPlain});
        line.variantNameAr = variant->nameAr.value_or(variant->name);
        line.variantNameEn = variant->nameEn.value_or(variant->name);
        line.variantSku = variant->sku;
        line.variantBarcode = variant->barcode;
    }
    line.stockQuantity = variant ? variant->stockQuantity : product.stockQuantity();
    line.trackInventory = product.trackInventory();
    line.note = input.note;
    line.modifiers = input.modifiers;
    return line;
}

CartItem CartItem::fromJson(const Json& object) {
    CartItem line;
    line.productId = rawText(object, "product_id").value_or(QString());
    line.name = rawText(object, "name").value_or(QString());
    line.nameAr = cleanedLineText(JsonRead::firstNonNull(object, {"name_ar", "nameAr"})).value_or(line.name);
    line.nameEn = cleanedLineText(JsonRead::firstNonNull(object, {"name_en", "nameEn"})).value_or(line.name);
    line.unitPriceFils = lineInteger(lineField(object, "unit_price_fils")).value_or(0);
    line.quantity = lineInteger(lineField(object, "quantity")).value_or(1);
    line.categoryId = rawText(object, "category_id");
    line.sku = rawText(object, "sku");
    line.barcode = rawText(object, "barcode");
    line.productVariantId =
        cleanedLineText(JsonRead::firstNonNull(object, {"product_variant_id", "variant_id"}));
    line.variantName = cleanedLineText(lineField(object, "variant_name"));
    line.variantNameAr = cleanedLineText(lineField(object, "variant_name_ar"));
    line.variantNameEn = cleanedLineText(lineField(object, "variant_name_en"));
    line.variantSku = cleanedLineText(lineField(object, "variant_sku"));
    line.variantBarcode = cleanedLineText(lineField(object, "variant_barcode"));
    line.stockQuantity = lineInteger(lineField(object, "stock_quantity"));
    if (const Json* track = lineField(object, "track_inventory")) {
        line.trackInventory = JsonRead::asBool(*track, RegisterJson::boolWords()).value_or(false);
    }
    line.note = rawText(object, "note");
    for (const Json& modifier : JsonRead::strictList(object, "modifiers")) {
        if (modifier.is_object()) line.modifiers.push_back(modifier);
    }
    return line;
}

Json CartItem::toJson() const {
    Json json = Json::object();
    json["product_id"] = productId;
    json["name"] = name;
    json["name_ar"] = nameAr;
    json["name_en"] = nameEn;
    json["unit_price_fils"] = unitPriceFils;
    json["modifier_unit_fils"] = modifierUnitFils();
    json["effective_unit_price_fils"] = effectiveUnitPriceFils();
    json["quantity"] = quantity;
    json["category_id"] = categoryId;
    json["sku"] = sku;
    json["barcode"] = barcode;
    json["product_variant_id"] = productVariantId;
    json["variant_name"] = variantName;
    json["variant_name_ar"] = variantNameAr;
    json["variant_name_en"] = variantNameEn;
    json["variant_sku"] = variantSku;
    json["variant_barcode"] = variantBarcode;
    json["stock_quantity"] = stockQuantity;
    json["track_inventory"] = trackInventory;
    json["note"] = note;
    json["modifiers"] = modifiers;
    return json;
}

CartItem CartItem::copyWith(const Change& change) const {
    CartItem copy = *this;
    if (change.quantity) copy.quantity = *change.quantity;
    if (change.note) copy.note = change.note;
    return copy;
}

Fils CartItem::modifierUnitFils() const {
    Fils sum = 0;
    for (const Json& modifier : modifiers)
        sum = FilsArithmetic::add(sum, lineInteger(lineField(modifier, "price_fils")).value_or(0));
    return sum;
}

std::optional<Fils> CartItem::shownTotalFils() const {
    std::optional<Fils> unit = unitPriceFils;
    for (const Json& modifier : modifiers)
        unit = FilsArithmetic::checkedAdd(unit, lineInteger(lineField(modifier, "price_fils")).value_or(0));
    return FilsArithmetic::checkedMultiply(unit, quantity);
}

QString CartItem::shownName(bool arabic) const {
    for (const QString& candidate : {arabic ? nameAr : nameEn, arabic ? nameEn : nameAr, name})
        if (!candidate.trimmed().isEmpty()) return candidate.trimmed();
    return name;
}

QString CartItem::lineKey() const {
    std::vector<ModifierEntry> entries;
    entries.reserve(modifiers.size());
    for (const Json& modifier : modifiers)
        entries.push_back(normalise(modifier));
    // QString compares UTF-16 code units, so id 10 sorts before id 9 within a group.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const ModifierEntry& a, const ModifierEntry& b) { return a.sortText < b.sortText; });
    Json encoded = Json::array();
    for (const ModifierEntry& entry : entries) {
        Json item = Json::object();
        item["group_type"] = entry.groupType;
        item["group_id"] = entry.groupId;
        item["id"] = entry.id;
        item["price_fils"] = entry.priceFils;
        encoded.push_back(std::move(item));
    }
    return productId + QLatin1Char('|') + productVariantId.value_or(QString()) + QLatin1Char('|') +
           jsonText(encoded) + QLatin1Char('|') + note.value_or(QString()).trimmed();
}

QString CartItem::stockKey() const {
    return StockKey::of(productId, productVariantId);
}

LocalStockLine CartItem::stockLine() const {
    return {productId, productVariantId, quantity, trackInventory, stockQuantity};
}

std::vector<LocalStockLine> stockLines(const std::vector<CartItem>& lines) {
    std::vector<LocalStockLine> result;
    result.reserve(lines.size());
    for (const CartItem& line : lines)
        result.push_back(line.stockLine());
    return result;
}

} // namespace tpos
