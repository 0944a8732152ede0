#include "features/register/models/pos_bootstrap.h"

#include "core/api/register_json.h"
#include "core/utils/json_list_document.h"
#include "core/utils/parallel_ranges.h"
#include "features/catalog/models/pos_catalogue.h"

#include <vector>

namespace tpos {

namespace {

const Json& bootstrapStockBalances(const Json& object) {
    static const Json nothing;
    const auto balances = object.find("stock_balances");
    return balances != object.end() ? *balances : nothing;
}

// Every member of the record but its products.
void readBootstrapMembers(PosBootstrap& record, const Json& object) {
    using namespace RegisterJson;
    record.user = RegisterJson::object(object, "user");
    for (const Json& permission : list(object, "permissions"))
        record.permissions.push_back(interpolatedText(&permission));
    record.merchant = RegisterJson::object(object, "merchant");
    record.store = RegisterJson::object(object, "store");
    record.device = PosDevice::fromJson(RegisterJson::object(object, "device"));
    record.posRegister = PosRegister::fromJson(RegisterJson::object(object, "register"));
    record.posMode = posModeFromJson(object.value("pos_mode", Json()));
    if (const Json* storeType = pick(object, {"store_type"})) record.storeType = *rawText(*storeType);
    for (const Json& category : list(object, "categories")) {
        if (category.is_object()) record.categories.push_back(PosCategory::fromJson(category));
    }
    record.paymentMethods = objectList(object, "payment_methods");
    record.taxes = objectList(object, "taxes");
    record.printers = objectList(object, "printers");
    record.offlineSettings = OfflineSettings::fromJson(RegisterJson::object(object, "offline_settings"));
    record.syncCursor = SyncCursor::fromJson(object.value("sync_cursor", Json()));
    record.themeTokens = RegisterJson::object(object, "theme_tokens");
}

// Products made into text per range of this many, each range on a thread of its own.
constexpr std::size_t kProductsPerTextRange = 2000;

// The stored form's members before its product list.
Json bootstrapLeadingMembers(const PosBootstrap& record) {
    Json json = Json::object();
    json["user"] = record.user;
    Json permissionList = Json::array();
    for (const QString& permission : record.permissions)
        permissionList.push_back(permission);
    json["permissions"] = std::move(permissionList);
    json["merchant"] = record.merchant;
    json["store"] = record.store;
    json["device"] = record.device.toJson();
    json["register"] = record.posRegister.toJson();
    json["pos_mode"] = posModeValue(record.posMode);
    json["store_type"] = record.storeType;
    Json categoryList = Json::array();
    for (const PosCategory& category : record.categories)
        categoryList.push_back(category.toJson());
    json["categories"] = std::move(categoryList);
    return json;
}

// The stored form's members after its product list.
void addTrailingMembers(Json& json, const PosBootstrap& record) {
    json["payment_methods"] = record.paymentMethods;
    json["taxes"] = record.taxes;
    json["printers"] = record.printers;
    json["offline_settings"] = record.offlineSettings.toJson();
    json["sync_cursor"] = record.syncCursor.hasValue() ? record.syncCursor.toJson() : Json();
    json["theme_tokens"] = record.themeTokens;
}

// The products' elements as `dump` writes them inside the list ("a,b,c"), range by range.
std::string bootstrapProductsText(const QList<PosProduct>& products) {
    const auto count = static_cast<std::size_t>(products.size());
    std::vector<std::string> parts(ParallelRanges::rangesFor(count, kProductsPerTextRange));
    ParallelRanges::run(count, kProductsPerTextRange,
                        [&](std::size_t range, std::size_t begin, std::size_t end) {
                            std::string& part = parts[range];
                            for (std::size_t index = begin; index < end; ++index) {
                                if (index != begin) part.push_back(',');
                                part += products[static_cast<qsizetype>(index)].toJson().dump();
                            }
                        });
    std::size_t size = parts.size();
    for (const std::string& part : parts)
        size += part.size();
    std::string text;
    text.reserve(size);
    for (std::string& part : parts) {
        if (part.empty()) continue;
        if (!text.empty()) text.push_back(',');
        text += part;
        std::string().swap(part);
    }
    return text;
}

} // namespace

PosBootstrap PosBootstrap::fromJson(const Json& input) {
    static const Json emptyObject = Json::object();
    const Json& object = input.is_object() ? input : emptyObject;
    PosBootstrap record;

    // "items" stands in for a "products" key that is absent or null.
    static const Json nothing;
    const auto productsKey = object.find("products");
    const bool useItems = productsKey == object.end() || productsKey->is_null();
    const auto itemsKey = object.find("items");
    const Json* products = useItems ? (itemsKey != object.end() ? &*itemsKey : &nothing) : &*productsKey;
    record.products = PosCatalogue::assemble(
        JsonRead::strictList(*products, QString::fromLatin1(useItems ? "items" : "products")),
        bootstrapStockBalances(object));
    readBootstrapMembers(record, object);
    return record;
}

PosBootstrap PosBootstrap::fromDocument(const JsonListDocument& context) {
    if (context.listState() != JsonListDocument::ListState::list) return fromJson(context.members());
    PosBootstrap record;
    record.products = PosCatalogue::assembleDocument(context, bootstrapStockBalances(context.members()));
    readBootstrapMembers(record, context.members());
    return record;
}

Json PosBootstrap::toJson() const {
    Json json = bootstrapLeadingMembers(*this);
    Json productList = Json::array();
    for (const PosProduct& product : products)
        productList.push_back(product.toJson());
    json["products"] = std::move(productList);
    addTrailingMembers(json, *this);
    return json;
}

std::string PosBootstrap::toJsonText(const Json& extraMembers) const {
    // "{leading,"products":[...],trailing}": both objects are never empty, so each is cut at its
    // outer brace.
    const std::string leading = bootstrapLeadingMembers(*this).dump();
    Json trailingMembers = Json::object();
    addTrailingMembers(trailingMembers, *this);
    for (const auto& [key, value] : extraMembers.items())
        trailingMembers[key] = value;
    const std::string trailing = trailingMembers.dump();
    const std::string productsText = bootstrapProductsText(products);
    static constexpr std::string_view productsOpen = ",\"products\":[";
    std::string text;
    text.reserve(leading.size() + productsOpen.size() + productsText.size() + 2 + trailing.size());
    text.append(leading, 0, leading.size() - 1);
    text += productsOpen;
    text += productsText;
    text += "],";
    text.append(trailing, 1, std::string::npos);
    return text;
}

PosBootstrap PosBootstrap::copyWith(QList<PosProduct> nextProducts) const {
    PosBootstrap copy = *this;
    copy.products = std::move(nextProducts);
    return copy;
}

QStringList PosBootstrap::imageUrls() const {
    QStringList urls;
    for (const PosCategory& category : categories) {
        if (category.imageUrl && !category.imageUrl->trimmed().isEmpty()) urls.push_back(*category.imageUrl);
    }
    for (const PosProduct& product : products) {
        if (product.imageUrl() && !product.imageUrl()->trimmed().isEmpty())
            urls.push_back(*product.imageUrl());
    }
    return urls;
}

} // namespace tpos
