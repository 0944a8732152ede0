#include "core/utils/json_read.h"
#include "features/cart/models/cart_item.h"

#include "support/qt_print.h"

#include <gtest/gtest.h>

using namespace tpos;

namespace {

CartItem line(const char* json) {
    return CartItem::fromJson(Json::parse(json));
}

CartItem withModifiers(std::vector<const char*> modifiers, const char* note = nullptr) {
    CartItem item;
    item.productId = QStringLiteral("17");
    for (const char* m : modifiers)
        item.modifiers.push_back(Json::parse(m));
    if (note) item.note = QString::fromUtf8(note);
    return item;
}

} // namespace

TEST(CartItemKey, EncodesTheSelectionInAFixedOrder) {
    const CartItem item = withModifiers(
        {R"({"group_type":" Addon ","group_id":3,"id":12,"price_fils":"250","name":"Extra"})"}, "  no ice ");
    EXPECT_EQ(
        item.lineKey(),
        QStringLiteral(R"(17||[{"group_type":"addon","group_id":"3","id":"12","price_fils":250}]|no ice)"));
    EXPECT_EQ(withModifiers({}).lineKey(), QStringLiteral("17||[]|"));
    EXPECT_EQ(withModifiers({R"({"name":"قشطة \"كثيرة\""})"}).lineKey(),
              QStringLiteral(R"(17||[{"group_type":"modifier","group_id":null,"id":null,"price_fils":0}]|)"))
        << "missing group type reads modifier, missing ids encode as null, other keys are not part of it";
}

TEST(CartItemKey, SameLineOrNot) {
    const char* sugar = R"({"group_type":"addon","group_id":"1","id":"9","price_fils":100})";
    const char* milk = R"({"group_type":"addon","group_id":"1","id":"10","price_fils":100})";
    const char* pricier = R"({"group_type":"addon","group_id":"1","id":"9","price_fils":150})";
    struct Case {
        CartItem a;
        CartItem b;
        bool same;
        const char* why;
    };
    const Case cases[] = {
        {withModifiers({sugar, milk}), withModifiers({milk, sugar}), true,
         "the order of picking does not matter"},
        {withModifiers({}, "no ice"), withModifiers({}, "  no ice  "), true, "notes are trimmed"},
        {withModifiers({}, "no ice"), withModifiers({}, "No ice"), false, "notes are case-sensitive"},
        {withModifiers({sugar}), withModifiers({pricier}), false, "another modifier price is another line"},
        {withModifiers({}), withModifiers({}, ""), true, "no note and an empty note"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.a.lineKey() == c.b.lineKey(), c.same) << c.why;

    // Code-unit order: "addon:1:10" sorts before "addon:1:9".
    const QString key = withModifiers({sugar, milk}).lineKey();
    EXPECT_LT(key.indexOf(QStringLiteral(R"("id":"10")")), key.indexOf(QStringLiteral(R"("id":"9")")));
    // Missing ids sort as the text null.
    const QString nulls =
        withModifiers({R"({"group_type":"a","id":"o"})", R"({"group_type":"a","group_id":"m"})"}).lineKey();
    EXPECT_LT(nulls.indexOf(QStringLiteral(R"("group_id":"m")")),
              nulls.indexOf(QStringLiteral(R"("group_id":null)")));
}

TEST(CartItemKey, VariantAndStockKeys) {
    CartItem plain = withModifiers({});
    CartItem emptyVariant = line(R"({"product_id":"17","product_variant_id":""})");
    CartItem blankVariant = plain;
    blankVariant.productVariantId = QStringLiteral("  ");
    CartItem variant = plain;
    variant.productVariantId = QStringLiteral("v 1");
    EXPECT_EQ(plain.lineKey(), emptyVariant.lineKey());
    for (const CartItem& item : {plain, emptyVariant, blankVariant})
        EXPECT_EQ(item.stockKey(), QStringLiteral("17"));
    EXPECT_EQ(variant.stockKey(), QStringLiteral("17:v 1"));
    EXPECT_EQ(variant.lineKey(), QStringLiteral("17|v 1|[]|"));
}

TEST(CartItem, ModifierPricesArePerUnit) {
    CartItem item = withModifiers({R"({"price_fils":250})", R"({"price_fils":"100"})",
                                   R"({"price_fils":"x"})", R"({"price_fils":"30.9"})", R"({})"});
    item.unitPriceFils = 500;
    EXPECT_EQ(item.modifierUnitFils(), 380);
    EXPECT_EQ(item.effectiveUnitPriceFils(), 880);

    const Json written = item.toJson();
    EXPECT_EQ(written.at("modifier_unit_fils"), 380);
    EXPECT_EQ(written.at("effective_unit_price_fils"), 880);
    Json tampered = written;
    tampered["modifier_unit_fils"] = 1;
    tampered["effective_unit_price_fils"] = 1;
    EXPECT_EQ(CartItem::fromJson(tampered).effectiveUnitPriceFils(), 880) << "derived values are recomputed";
}

TEST(CartItem, StoredFormReadsLeniently) {
    const CartItem bare = line(R"({"product_id":17,"name":" Tea "})");
    EXPECT_EQ(bare.productId, QStringLiteral("17"));
    EXPECT_EQ(bare.name, QStringLiteral(" Tea ")) << "the name is kept as written";
    EXPECT_EQ(bare.nameAr, QStringLiteral(" Tea ")) << "no Arabic name: the line's name";
    EXPECT_EQ(bare.quantity, 1);
    EXPECT_EQ(bare.unitPriceFils, 0);
    EXPECT_TRUE(bare.modifiers.empty());

    struct Flag {
        const char* value;
        bool expected;
    };
    const Flag flags[] = {
        {R"("Available")", true}, {R"("no")", false}, {R"("2x")", false}, {"3", true}, {"null", false}};
    for (const Flag& f : flags) {
        EXPECT_EQ(line((std::string(R"({"track_inventory":)") + f.value + "}").c_str()).trackInventory,
                  f.expected)
            << f.value;
    }

    const CartItem read =
        line(R"({"quantity":"2.9","unit_price_fils":"1500","stock_quantity":4.5,"nameAr":" شاي ",
        "variant_id":" v1 ","variant_name":"  ","modifiers":[{"id":1},"x",null],"note":" hot "})");
    EXPECT_EQ(read.quantity, 2) << "decimal text truncates";
    EXPECT_EQ(read.unitPriceFils, 1500);
    EXPECT_EQ(read.stockQuantity, 4);
    EXPECT_EQ(read.nameAr, QStringLiteral("شاي")) << "camelCase fallback, cleaned";
    EXPECT_EQ(read.productVariantId, QStringLiteral("v1"));
    EXPECT_FALSE(read.variantName.has_value()) << "blank reads as none";
    EXPECT_EQ(read.modifiers.size(), 1u) << "only maps are kept";
    EXPECT_EQ(read.note, QStringLiteral(" hot ")) << "notes are kept as written";

    EXPECT_THROW(line(R"({"modifiers":{"id":1}})"), JsonTypeError);
}

TEST(CartItem, StoredFormRoundTrips) {
    const CartItem original = line(R"({"product_id":"17","name":"Tea","name_ar":"شاي","name_en":"Tea",
        "unit_price_fils":250,"quantity":3,"category_id":"c1","sku":"T","barcode":"123","product_variant_id":"v",
        "variant_name":"Big","variant_name_ar":"كبير","variant_name_en":"Big","variant_sku":"TB","variant_barcode":"1234",
        "stock_quantity":8,"track_inventory":true,"note":"hot",
        "modifiers":[{"id":"m","group_id":"g","group_key":"size","group_type":"option","name":"x","price_fils":50}]})");
    const CartItem reread = CartItem::fromJson(original.toJson());
    EXPECT_EQ(reread, original);
    EXPECT_EQ(reread.modifiers[0].at("group_key"), "size") << "modifier keys are carried unchanged";
    EXPECT_EQ(original.toJson().begin().key(), "product_id");
    EXPECT_TRUE(CartItem().toJson().at("note").is_null());
}

TEST(CartItem, CopyWithKeepsTheNoteUnlessOneIsGiven) {
    const CartItem item = withModifiers({}, "hot");
    EXPECT_EQ(item.copyWith({.quantity = 4}).note, QStringLiteral("hot"));
    EXPECT_EQ(item.copyWith({.quantity = 4}).quantity, 4);
    EXPECT_EQ(item.copyWith({.note = QString()}).note, QString()) << "an empty note replaces it";
}

TEST(CartItem, FromProduct) {
    const PosProduct tea =
        PosProduct::fromJson(Json::parse(R"({"id":"t","name":"tea","name_ar":"  ","name_en":"Tea",
        "price_fils":250,"sku":"T","barcode":"1","category_id":"c","stock_quantity":9,"track_inventory":true,
        "variants":[{"id":"big","name":"Big","name_ar":"كبير","price_fils":400,"sku":"TB","stock_quantity":2}]})"));
    const CartItem arabic = CartItem::fromProduct(tea, {.locale = QLocale(QLocale::Arabic)});
    EXPECT_EQ(arabic.name, QStringLiteral("Tea")) << "a blank Arabic name falls to the English one";
    EXPECT_EQ(arabic.nameAr, QStringLiteral("tea"));
    EXPECT_EQ(arabic.unitPriceFils, 250);
    EXPECT_EQ(arabic.stockQuantity, 9);
    EXPECT_FALSE(arabic.productVariantId.has_value());

    const CartItem big = CartItem::fromProduct(tea, {.locale = QLocale(QLocale::Arabic),
                                                     .modifiers = {Json::parse(R"({"id":"m"})")},
                                                     .note = QStringLiteral("x"),
                                                     .quantity = 2,
                                                     .variant = tea.variants()[0]});
    EXPECT_EQ(big.unitPriceFils, 400);
    EXPECT_EQ(big.stockQuantity, 2);
    EXPECT_EQ(big.sku, QStringLiteral("T")) << "codes and category stay the product's";
    EXPECT_EQ(big.barcode, QStringLiteral("1"));
    EXPECT_EQ(big.categoryId, QStringLiteral("c"));
    EXPECT_EQ(big.variantSku, QStringLiteral("TB"));
    EXPECT_EQ(big.variantName, QStringLiteral("كبير"));
    EXPECT_EQ(big.variantNameEn, QStringLiteral("Big"));
    EXPECT_EQ(big.quantity, 2);
    EXPECT_TRUE(big.trackInventory);
    EXPECT_EQ(big.modifiers.size(), 1u);

    const PosProduct row = tea.forVariant(tea.variants()[0]);
    const CartItem fromRow = CartItem::fromProduct(row);
    EXPECT_EQ(fromRow.productVariantId, QStringLiteral("big"))
        << "a row's selected variant is the line's variant";
    EXPECT_EQ(fromRow.variantName, QStringLiteral("كبير"))
        << "no locale reads as English: no English name, then Arabic";
}
