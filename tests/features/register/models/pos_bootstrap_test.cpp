#include "core/utils/json_read.h"
#include "features/register/models/pos_bootstrap.h"

#include "support/qt_print.h"

#include <gtest/gtest.h>

using namespace tpos;

namespace {

PosBootstrap read(const char* json) {
    return PosBootstrap::fromJson(Json::parse(json));
}

// A reply as the server sends it, with keys the terminal does not read itself.
const char* kReply = R"({
  "user": {"id": 7, "phone_e164": "+96550000000", "status": "active", "locale_hint": "ar"},
  "permissions": ["pos.sell", 5, null],
  "merchant": {"id": "m-1", "vat": {"number": "123"}},
  "store": {"id": "s-1", "uuid": "u-s-1", "receipt": {"footer": "شكرا"}},
  "device": {"id": 12, "device_code": "pos-abc", "model": "T2"},
  "register": {"id": "r-1", "name": "null", "name_ar": " الصندوق ١ ", "register_code": "R1"},
  "pos_mode": "Restaurant-Cafe",
  "store_type": 7,
  "categories": [{"id": 3, "name_ar": "  مشروبات  ", "image_url": "https://img/c3.png"}, {"name": ""}, "x"],
  "products": [
    {"id": 5, "name": "Tea", "price": "0.250", "image_url": "https://img/p5.png"},
    {"id": 6, "name": "Shirt", "price_fils": 1000, "image_url": "  ",
     "variants": [{"id": "s", "name": "S", "price_fils": 900}, {"id": "l", "name": "L"}]}
  ],
  "stock_balances": [{"product_id": 5, "quantity": 4}],
  "payment_methods": ["cash", {"code": "knet", "fee": {"percent": 1}}, " ", 3],
  "taxes": [],
  "printers": [{"id": "p1", "ip": "127.0.0.1", "copies": 2}],
  "offline_settings": {"require_shift": "yes", "allow_offline_sales": "maybe", "queue_ticket_slot": 2},
  "sync_cursor": {"value": "c-9", "updated_at": "2026-03-01T10:00:00+03:00"},
  "theme_tokens": {"category_colors": {"3": "teal"}, "brand": "#112233"},
  "employees": [{"id": "e1", "name": "Sara"}],
  "_cached_at": "2026-03-01T07:00:00.000Z"
})";

} // namespace

TEST(PosBootstrap, ReadsAServerReply) {
    const PosBootstrap record = read(kReply);
    EXPECT_EQ(record.permissions, (QStringList{"pos.sell", "5", "null"}));
    EXPECT_EQ(record.device.id, QStringLiteral("12")) << "a numeric id reads as its text";
    EXPECT_EQ(record.device.code, QStringLiteral("pos-abc"));
    EXPECT_EQ(record.posRegister.name, QStringLiteral("الصندوق ١")) << "a plain name of null falls to Arabic";
    EXPECT_EQ(record.posRegister.code, QStringLiteral("R1"));
    EXPECT_EQ(record.posMode, PosMode::restaurantCafe);
    EXPECT_EQ(record.storeType, QStringLiteral("7"));

    ASSERT_EQ(record.categories.size(), 2) << "elements that are not objects are skipped";
    EXPECT_EQ(record.categories[0].id, QStringLiteral("3"));
    EXPECT_EQ(record.categories[0].name, QStringLiteral("مشروبات"))
        << "name taken from the trimmed Arabic name";
    EXPECT_EQ(record.categories[1].id, QStringLiteral("null"));
    EXPECT_EQ(record.categories[1].name, QString());

    ASSERT_EQ(record.products.size(), 3) << "Tea, and Shirt expanded into S and L";
    EXPECT_EQ(record.products[0].stockQuantity(), 4) << "stock balance merged";
    EXPECT_EQ(record.products[1].name(), QStringLiteral("Shirt - S"));
    EXPECT_EQ(record.products[2].priceFils(), 1000) << "L has no price of its own";

    EXPECT_EQ(
        jsonText(record.paymentMethods),
        QStringLiteral(
            R"([{"code":"cash","name":"cash"},{"code":"knet","fee":{"percent":1}},{"code":"3","name":"3"}])"));
    EXPECT_TRUE(record.offlineSettings.requireShift);
    EXPECT_TRUE(record.offlineSettings.allowOfflineSales) << "an unknown word takes the fallback true";
    EXPECT_EQ(record.syncCursor.value, QStringLiteral("c-9"));
    EXPECT_EQ(record.syncCursor.updatedAt->toIsoString(), QStringLiteral("2026-03-01T07:00:00.000Z"));
    EXPECT_EQ(record.imageUrls(), (QStringList{"https://img/c3.png", "https://img/p5.png"}))
        << "categories first, then products; a blank address is left out";
}

TEST(PosBootstrap, StoredCopyReadsBackToTheSameRecordAndKeepsEveryServerKey) {
    const PosBootstrap record = read(kReply);
    const Json stored = record.toJson();

    const PosBootstrap reread = PosBootstrap::fromJson(stored);
    EXPECT_EQ(reread.products, record.products) << "expanded rows are not expanded a second time";
    EXPECT_EQ(reread.toJson(), stored);
    // Only the raw offline settings differ: the reply's words were stored as booleans.
    EXPECT_EQ(reread.copyWith({}).offlineSettings.raw.at("allow_offline_sales"), true);
    EXPECT_EQ(PosBootstrap::fromJson(reread.toJson()), reread);

    EXPECT_EQ(stored.at("user").at("locale_hint"), "ar");
    EXPECT_EQ(stored.at("merchant").at("vat").at("number"), "123");
    EXPECT_EQ(stored.at("store").at("receipt").at("footer"), "شكرا");
    EXPECT_EQ(stored.at("printers").at(0).at("copies"), 2);
    EXPECT_EQ(stored.at("theme_tokens").at("brand"), "#112233");
    EXPECT_EQ(jsonText(stored.at("offline_settings")),
              QStringLiteral(R"({"require_shift":true,"allow_offline_sales":true,"queue_ticket_slot":2})"))
        << "flags written as booleans, other keys kept";
    EXPECT_EQ(stored.at("device").at("serial_number"), "pos-abc");
    EXPECT_EQ(stored.at("device").at("device_code"), "pos-abc");
    EXPECT_EQ(stored.at("register").at("register_code"), "R1");
    EXPECT_EQ(stored.at("pos_mode"), "restaurant_cafe");
    for (const char* replyOnly : {"stock_balances", "items", "employees", "_cached_at"}) {
        EXPECT_FALSE(stored.contains(replyOnly)) << replyOnly;
    }
}

TEST(PosBootstrap, CatalogueKeyAndDefaults) {
    EXPECT_EQ(read(R"({"items":[{"id":1}]})").products.size(), 1) << "items when products is absent";
    EXPECT_EQ(read(R"({"products":null,"items":[{"id":1}]})").products.size(), 1) << "and when it is null";
    EXPECT_TRUE(read(R"({"products":[],"items":[{"id":1}]})").products.isEmpty())
        << "an empty list is a list";

    const PosBootstrap empty = read("{}");
    EXPECT_EQ(empty.storeType, QStringLiteral("hybrid"));
    EXPECT_EQ(empty.posMode, PosMode::hybrid);
    EXPECT_FALSE(empty.offlineSettings.requireShift);
    EXPECT_TRUE(empty.offlineSettings.allowOfflineSales);
    EXPECT_TRUE(empty.store.is_object());
    EXPECT_TRUE(empty.toJson().at("sync_cursor").is_null());
    EXPECT_EQ(PosBootstrap::fromJson(Json("not an object")).storeType, QStringLiteral("hybrid"));
}

TEST(PosBootstrap, ListKeysHoldingOtherValuesFailTheReading) {
    for (const char* reply :
         {R"({"products":{"id":1}})", R"({"items":"x"})", R"({"permissions":"pos.sell"})",
          R"({"categories":{}})", R"({"payment_methods":"cash"})", R"({"taxes":1})", R"({"printers":{}})",
          R"({"stock_balances":{}})", R"({"products":[{"id":1,"variants":{}}]})"}) {
        EXPECT_THROW(read(reply), JsonTypeError) << reply;
    }
}

TEST(PosBootstrap, DeviceAndRegisterKeyLists) {
    const PosDevice blankSerial =
        PosDevice::fromJson(Json::parse(R"({"serial_number":"","device_code":"d-1"})"));
    EXPECT_FALSE(blankSerial.code.has_value()) << "an empty serial number stops the key list";
    EXPECT_EQ(blankSerial.id, QString());
    EXPECT_EQ(
        PosDevice::fromJson(Json::parse(R"({"serialNumber":null,"device_code":"d-1","label":" T "})")).name,
        QStringLiteral("T"));
    EXPECT_EQ(PosRegister::fromJson(Json::parse(R"({"name_en":"Front"})")).name, QStringLiteral("Front"));
}

// One language at a time: a register with an English name is shown by it on an English screen, and
// the stored register context keeps both names.
TEST(PosBootstrap, RegisterNameFollowsTheScreensLanguage) {
    const PosRegister reg = PosRegister::fromJson(Json::parse(
        R"({"id":11,"name":"الكاشير الرئيسي","name_ar":"الكاشير الرئيسي","name_en":"Main Register","code":"REG-1"})"));
    EXPECT_EQ(reg.shownName(QStringLiteral("en")), "Main Register");
    EXPECT_EQ(reg.shownName(QStringLiteral("ar")), "الكاشير الرئيسي");
    EXPECT_EQ(PosRegister::fromJson(reg.toJson()).shownName(QStringLiteral("en")), "Main Register");
    EXPECT_EQ(PosRegister::fromJson(Json::parse(R"({"name":"Front"})")).shownName(QStringLiteral("ar")),
              "Front")
        << "one name for both languages";
    EXPECT_EQ(PosRegister::fromJson(Json::parse(R"({"name_ar":"أمامي"})")).shownName(QStringLiteral("en")),
              "أمامي");
    EXPECT_EQ(PosRegister::fromJson(Json::parse(R"({"code":"REG-2"})")).shownName(QStringLiteral("en")),
              "REG-2")
        << "no name: the code";
}

TEST(PosBootstrap, SyncCursorForms) {
    struct Case {
        const char* cursor;
        const char* written;
        const char* why;
    };
    const Case cases[] = {
        {R"(" c-1 ")", R"({"value":" c-1 ","updated_at":null})",
         "a text is the value, untrimmed, without a time"},
        {R"("")", "null", "an empty value is not written"},
        {R"({"value":"c-2","updated_at":"yesterday"})", R"({"value":"c-2","updated_at":null})",
         "unreadable time"},
        {R"({"value":null})", "null", "a null value"},
        {"42", "null", "neither text nor object is the empty cursor"},
    };
    for (const Case& c : cases) {
        Json reply = Json::object();
        reply["sync_cursor"] = Json::parse(c.cursor);
        EXPECT_EQ(jsonText(PosBootstrap::fromJson(reply).toJson().at("sync_cursor")),
                  QString::fromUtf8(c.written))
            << c.why;
    }
}

// The stored text is made on several threads in ranges of products: every count of products,
// across range boundaries, is the one text the whole record's dump is, with the extra members last.
TEST(PosBootstrap, StoredTextIsTheStoredFormAsDumpWritesIt) {
    const PosBootstrap reply = read(kReply);
    Json cachedAt = Json::object();
    cachedAt["_cached_at"] = "2026-03-01T07:00:00.000Z";
    for (const int count : {0, 1, 3, 9001}) {
        QList<PosProduct> products;
        for (int index = 0; index < count; ++index) {
            Json product = Json::object();
            product["id"] = "p-" + std::to_string(index);
            product["name"] = index % 2 == 0 ? "Tea \"large\"" : "شاي";
            product["price_fils"] = index;
            products.push_back(PosProduct::fromJson(product));
        }
        const PosBootstrap record = reply.copyWith(std::move(products));
        Json expected = record.toJson();
        expected["_cached_at"] = cachedAt.at("_cached_at");
        EXPECT_EQ(record.toJsonText(cachedAt), expected.dump()) << count << " products";
        EXPECT_EQ(record.toJsonText(), record.toJson().dump()) << count << " products";
    }
}

TEST(PosBootstrap, CopyWithReplacesOnlyTheProducts) {
    const PosBootstrap record = read(kReply);
    const PosBootstrap copy = record.copyWith({record.products.first()});
    EXPECT_EQ(copy.products.size(), 1);
    EXPECT_EQ(copy.copyWith(record.products), record);
}

TEST(PosCategory, DisplayNameFollowsTheLocale) {
    const PosCategory category = PosCategory::fromJson(
        Json::parse(R"({"id":1,"name":"Drinks","name_ar":"مشروبات","name_en":" Drinks EN "})"));
    EXPECT_EQ(category.displayName(QLocale(QLocale::English)), QStringLiteral("Drinks EN"));
    EXPECT_EQ(category.displayName(QLocale(QLocale::Arabic)), QStringLiteral("مشروبات"));
    EXPECT_EQ(category.displayName(QLocale(QLocale::French)), QStringLiteral("مشروبات"))
        << "Arabic first unless English";
    const PosCategory plain = PosCategory::fromJson(Json::parse(R"({"name":" Plain "})"));
    EXPECT_EQ(plain.displayName(QLocale(QLocale::English)), QStringLiteral("Plain"));
    EXPECT_EQ(PosCategory::fromJson(Json::object()).displayName(QLocale(QLocale::English)), QString());
}
