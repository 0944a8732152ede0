#include "features/register/models/pos_bootstrap.h"

#include "core/api/register_json.h"
#include "core/utils/json_list_document.h"
#include "features/catalog/models/pos_catalogue.h"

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
    Json json = Json::object();
    json["user"] = user;
    Json permissionList = Json::array();
    for (const QString& permission : permissions)
        permissionList.push_back(permission);
    json["permissions"] = std::move(permissionList);
    json["merchant"] = merchant;
    json["store"] = store;
    json["device"] = device.toJson();
    json["register"] = posRegister.toJson();
    json["pos_mode"] = posModeValue(posMode);
    json["store_type"] = storeType;
    Json categoryList = Json::array();
    for (const PosCategory& category : categories)
        categoryList.push_back(category.toJson());
    json["categories"] = std::move(categoryList);
    Json productList = Json::array();
    for (const PosProduct& product : products)
        productList.push_back(product.toJson());
    json["products"] = std::move(productList);
    json["payment_methods"] = paymentMethods;
    json["taxes"] = taxes;
    json["printers"] = printers;
    json["offline_settings"] = offlineSettings.toJson();
    json["sync_cursor"] = syncCursor.hasValue() ? syncCursor.toJson() : Json();
    json["theme_tokens"] = themeTokens;
    return json;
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
