#include "core/utils/json_list_document.h"
#include "core/utils/json_read.h"
#include "features/catalog/models/pos_catalogue.h"
#include "features/catalog/models/product_grid_filter.h"

#include "support/qt_print.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace tpos;

namespace {

PosProduct catalogueProduct(const char* json) {
    return PosProduct::fromJson(Json::parse(json));
}
QList<PosProduct> assemble(const char* products, const char* balances = "null") {
    return PosCatalogue::assemble(Json::parse(products), Json::parse(balances));
}

const char* kShirt = R"({"id":"shirt","name":"Shirt","price_fils":1000,"variants":[
    {"id":"S","name":"S","price_fils":200,"barcode":"111","sku":"SH-S"},
    {"id":"M","name":"M","is_active":false,"barcode":"222"},
    {"id":"L","name":"L","sku":"SH-L"}]})";

} // namespace

TEST(PosProduct, ScalarFieldsReadLeniently) {
    const PosProduct tea = catalogueProduct(R"({"id":5,"price":"0.250"})");
    EXPECT_EQ(tea.id(), QStringLiteral("5"));
    EXPECT_EQ(tea.priceFils(), 250);
    EXPECT_FALSE(tea.trackInventory());
    EXPECT_TRUE(tea.available());
    EXPECT_FALSE(tea.stockQuantity().has_value());
    EXPECT_EQ(catalogueProduct("{}").id(), QStringLiteral("null"));

    struct Case {
        const char* json;
        Fils price;
        const char* why;
    };
    const Case prices[] = {
        {R"({"price_fils":"abc","sale_price":"0.1235"})", 124,
         "unreadable fils; the fourth decimal rounds up"},
        {R"({"price_fils":150.0})", 150, "a whole real is fils"},
        {R"({"price_fils":150.5,"price":"0.2"})", 200, "a fractional fils value falls to dinars"},
        {R"({"base_price":"1.5"})", 1500, "last dinar key"},
        {R"({"price":"free"})", 0, "nothing readable"},
    };
    for (const Case& c : prices)
        EXPECT_EQ(catalogueProduct(c.json).priceFils(), c.price) << c.why;

    struct Flag {
        const char* json;
        bool expected;
        const char* why;
    };
    const Flag availability[] = {
        {R"({"is_active":false})", false, "is_active when available is absent"},
        {R"({"available":"unavailable"})", false, "a false word"},
        {R"({"available":"sometimes"})", true, "an unknown word takes the default"},
        {R"({"available":null,"isActive":0})", false, "null passes on to the next key"},
    };
    for (const Flag& f : availability)
        EXPECT_EQ(catalogueProduct(f.json).available(), f.expected) << f.why;

    const Flag modifiers[] = {
        {R"({"option_groups":[{}]})", true, "a non-empty group list"},
        {R"({"modifier_groups":[]})", false, "an empty group list"},
        {R"({"modifier_groups":{"a":1}})", false, "a group value that is not a list"},
        {R"({"has_modifiers":"no","option_groups":[{}]})", false, "the flag wins over the lists"},
    };
    for (const Flag& f : modifiers)
        EXPECT_EQ(catalogueProduct(f.json).hasModifiers(), f.expected) << f.why;
}

TEST(PosProduct, ImageAddressFromKeysOrImageList) {
    struct Case {
        const char* json;
        std::optional<QString> url;
        const char* why;
    };
    const Case cases[] = {
        {R"({"photo":" https://a "})", QStringLiteral("https://a"), "any of the direct keys, trimmed"},
        {R"({"images":[1,{"url":null,"file_url":"https://b"}]})", QStringLiteral("https://b"),
         "first object of the list"},
        {R"({"images":[{"media":{"url":null,"public_url":"https://c"}}]})", QStringLiteral("https://c"),
         "inside media"},
        {R"({"image_url":"","images":[{"url":"https://d"}]})", QStringLiteral("https://d"),
         "a blank direct key falls to the list"},
        {R"({"images":[{"url":" "},{"url":"https://e"}]})", QStringLiteral("https://e"),
         "a blank entry is skipped"},
        {R"({"images":[]})", std::nullopt, "no address"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(catalogueProduct(c.json).imageUrl(), c.url) << c.why;
    EXPECT_THROW(catalogueProduct(R"({"images":"https://x"})"), JsonTypeError);
}

TEST(PosCatalogue, ExpandsActiveVariantsIntoRows) {
    const QList<PosProduct> rows = assemble((std::string("[") + kShirt + "]").c_str());
    ASSERT_EQ(rows.size(), 2) << "M is inactive";
    EXPECT_EQ(rows[0].name(), QStringLiteral("Shirt - S"));
    EXPECT_EQ(rows[0].nameAr(), QStringLiteral("Shirt - S")) << "no Arabic names: built from the plain names";
    EXPECT_EQ(rows[0].priceFils(), 200);
    EXPECT_EQ(rows[0].selectedVariantId(), QStringLiteral("S"));
    EXPECT_EQ(rows[0].barcode(), QStringLiteral("111"));
    EXPECT_EQ(rows[1].name(), QStringLiteral("Shirt - L"));
    EXPECT_EQ(rows[1].priceFils(), 1000) << "a variant without a price sells at the product's";
    EXPECT_EQ(rows[1].sku(), QStringLiteral("SH-L"));
    for (const PosProduct& row : rows) {
        EXPECT_EQ(row.id(), QStringLiteral("shirt"));
        EXPECT_EQ(row.variants().size(), 3) << "every row carries every variant";
    }

    const PosProduct selected = catalogueProduct(R"({"id":"shirt","name":"Shirt","selected_variant_id":"M",
        "variants":[{"id":"S"},{"id":"M","is_active":false}]})");
    const QList<PosProduct> one = PosCatalogue::assemble(Json::array({selected.toJson()}), Json());
    ASSERT_EQ(one.size(), 1) << "a row with a selected variant is not expanded again";
    EXPECT_EQ(one[0].name(), QStringLiteral("Shirt"));
    EXPECT_EQ(one[0].selectedVariant()->id, QStringLiteral("M"));

    const QList<PosProduct> allInactive =
        assemble(R"([{"id":1,"name":"Cup","price_fils":50,"variants":[{"id":"a","available":false}]}])");
    ASSERT_EQ(allInactive.size(), 1);
    EXPECT_EQ(allInactive[0].priceFils(), 50);
    EXPECT_FALSE(allInactive[0].selectedVariantId().has_value());
}

TEST(PosCatalogue, VariantRowNamesAndFlags) {
    const QList<PosProduct> rows = assemble(R"([{"id":1,"name":"Juice","name_ar":"عصير","available":false,
        "variants":[{"id":"v1","name":"  "},{"id":"v2","name":"Small","name_ar":"صغير"},{"id":"v3","name_en":"Large"}]}])");
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].name(), QStringLiteral("Juice")) << "a blank variant name leaves the product's name";
    EXPECT_EQ(rows[0].nameAr(), QStringLiteral("عصير"));
    EXPECT_EQ(rows[0].nameEn(), QStringLiteral("Juice")) << "no English name: the plain name is the base";
    EXPECT_EQ(rows[1].nameAr(), QStringLiteral("عصير - صغير"));
    EXPECT_EQ(rows[1].nameEn(), QStringLiteral("Juice - Small")) << "no English variant name: its plain name";
    EXPECT_EQ(rows[2].name(), QStringLiteral("Juice - Large"))
        << "a variant's name falls back to its English name";
    EXPECT_FALSE(rows[0].available()) << "an unavailable product makes every row unavailable";
}

TEST(PosCatalogue, VariantIdentifiers) {
    const PosProduct p =
        catalogueProduct(R"({"id":1,"variants":[{"id":"","uuid":"u1"},{"uuid":"u2"},{"id":7},"x"]})");
    ASSERT_EQ(p.variants().size(), 2) << "an empty id stops the key list and the variant is dropped";
    EXPECT_EQ(p.variants()[0].id, QStringLiteral("u2"));
    EXPECT_EQ(p.variants()[1].id, QStringLiteral("7"));
}

TEST(PosCatalogue, StockBalancesMergeIntoProductsAndVariants) {
    const char* balances =
        R"([{"product_id":5,"quantity":"3"},{"product_id":5,"product_variant_id":9,"quantity":2.7},
        {"product_id":5,"quantity":"lots"},{"product_id":6,"quantity":1},"x"])";
    const QList<PosProduct> rows = assemble(R"([{"id":5,"stockQty":100,"selected_variant_id":"9",
        "variants":[{"id":9},{"id":10,"stock_quantity":null}]},{"id":6,"stock_quantity":8},{"name":"no id"}])",
                                            balances);
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].stockQuantity(), 5) << "3 + floor(2.7); beats stockQty, which is not the exact key";
    EXPECT_EQ(rows[0].variants()[0].stockQuantity, 2);
    EXPECT_FALSE(rows[0].variants()[1].stockQuantity.has_value())
        << "a null stock_quantity key counts as present";
    EXPECT_EQ(rows[1].stockQuantity(), 8) << "the product's own key wins";
    EXPECT_FALSE(rows[2].stockQuantity().has_value());
}

TEST(PosProduct, CodesAndSearch) {
    const PosProduct shirt = catalogueProduct(kShirt);
    EXPECT_EQ(shirt.variantForCode(" 111 ")->id, QStringLiteral("S")) << "the code is trimmed";
    EXPECT_EQ(shirt.variantForCode("SH-L")->id, QStringLiteral("L")) << "SKU when the barcode does not match";
    EXPECT_FALSE(shirt.variantForCode("222")) << "an inactive variant is never returned";
    EXPECT_FALSE(shirt.variantForCode("sh-l")) << "codes compare case-sensitively";
    EXPECT_FALSE(shirt.variantForCode("  "));

    const QList<PosProduct> rows = PosCatalogue::assemble(Json::array({Json::parse(kShirt)}), Json());
    EXPECT_TRUE(rows[0].matchesQuery(QStringLiteral("SHI")));
    EXPECT_TRUE(rows[0].matchesQuery(QStringLiteral("   "))) << "a blank query matches everything";
    EXPECT_TRUE(rows[0].matchesQuery(QStringLiteral(" sh-l ")))
        << "variant codes are searchable from every row";
    EXPECT_FALSE(rows[0].matchesQuery(QStringLiteral("trousers")));
    EXPECT_EQ(
        catalogueProduct(R"({"name":"Tea","name_ar":"  ","sku":"T-1","variants":[{"id":"a","name":"Big"}]})")
            .searchableText(),
        QStringLiteral("tea t-1 big"))
        << "blank texts are left out";
}

TEST(PosProduct, CopyWithAndDisplayName) {
    const PosProduct tea = catalogueProduct(R"({"id":1,"name":"Tea","name_ar":"شاي","stock_quantity":3})");
    const PosProduct off = tea.copyWith({.available = false});
    EXPECT_FALSE(off.available());
    EXPECT_EQ(off.stockQuantity(), 3);
    EXPECT_EQ(tea.copyWith({.stockQuantity = 9}).stockQuantity(), 9);
    EXPECT_EQ(tea.copyWith({}), tea);
    EXPECT_EQ(tea.displayName(QLocale(QLocale::Arabic)), QStringLiteral("شاي"));
    EXPECT_EQ(tea.displayName(QLocale(QLocale::English)), QStringLiteral("شاي"))
        << "no English name: Arabic next";
}

TEST(PosCatalogue, SearchAnswersAsEveryRowWouldAlone) {
    const QList<PosProduct> rows = assemble(R"([{"id":1,"name":"Tea","name_ar":"شاي","sku":"T-1"},
        {"id":2,"name":"Green Tea","barcode":"628100"},
        {"id":3,"name":"Shirt","variants":[{"id":"s","name":"S","sku":"SH-S"},{"id":"l","name":"L"}]},
        {"id":4,"name":"Cake"}])");
    ASSERT_EQ(rows.size(), 5);
    QList<PosProduct> part; // a part of the catalogue, in order
    for (qsizetype i = 0; i < rows.size(); i += 2)
        part.push_back(rows[i]);
    const QList<PosProduct> everyOther = part;
    const QList<PosProduct> reversed(rows.rbegin(), rows.rend());
    const QList<PosProduct> standalone{catalogueProduct(R"({"id":9,"name":"Tea cup"})"), rows[0]};

    auto oneByOne = [](const QList<PosProduct>& list, const CatalogueQuery& query) {
        QList<PosProduct> hits;
        for (const PosProduct& row : list) {
            if (row.matchesQuery(query)) hits.push_back(row);
        }
        return hits;
    };
    // Queries that match once, several times in one row, in rows left out, nowhere, and text that
    // only exists across the end of one row and the start of the next.
    const char* queries[] = {"tea", " TEA ", "شاي", "sh-s",    "s",   "628", "t-1 green", "cake",
                             "",    "zzz",   "\n",  "شاي t-1", "٦٢٨", "ee",  "l - l",     "shirt - s shirt"};
    for (const QList<PosProduct>* list : {&rows, &everyOther, &reversed, &standalone}) {
        for (const char* text : queries) {
            const CatalogueQuery query(QString::fromUtf8(text));
            EXPECT_EQ(PosCatalogue::search(*list, query), oneByOne(*list, query)) << text;
        }
    }
    EXPECT_EQ(PosCatalogue::search(rows, CatalogueQuery(QStringLiteral("tea"))).size(), 2);
    EXPECT_TRUE(PosCatalogue::search(rows, CatalogueQuery(QStringLiteral("t-1 green"))).isEmpty())
        << "a match never runs from one row into the next";
    EXPECT_EQ(PosCatalogue::search(rows, CatalogueQuery(QStringLiteral("شاي t-1"))).size(), 1)
        << "a match may run from one field of a row into the next";
}

// A catalogue large enough to be read on several threads comes back as one list, in the products'
// order, each row's search text its own (as the row indexed alone), from the server's form and
// from the terminal's stored form alike.
TEST(PosCatalogue, ACatalogueReadOnSeveralThreadsIsOneListInOrder) {
    constexpr int products = 9000; // at least two ranges of a few thousand products
    Json list = Json::array();
    for (int i = 0; i < products; ++i) {
        const std::string n = std::to_string(i);
        Json product = Json::object({{"id", "p-" + n}, {"name", "Product " + n}, {"sku", "SKU-" + n}});
        if (i % 3 == 0) product["name_ar"] = "منتج " + n; // rows of uneven lengths
        if (i % 4 == 1) {
            product["variants"] = Json::array({Json::object({{"id", n + "-S"}, {"name", "S"}}),
                                               Json::object({{"id", n + "-L"}, {"name", "L"}})});
        }
        list.push_back(std::move(product));
    }
    const QList<PosProduct> decoded = PosCatalogue::assemble(list, Json());
    Json stored = Json::array();
    for (const PosProduct& row : decoded)
        stored.push_back(row.toJson());
    const std::string text = Json::object({{"products", stored}}).dump();
    const QList<PosProduct> fromText =
        PosCatalogue::assembleDocument(JsonListDocument(text, "products"), Json());

    for (const QList<PosProduct>* rows : {&decoded, &fromText}) {
        ASSERT_EQ(rows->size(), products + products / 4);
        qsizetype at = 0;
        for (int i = 0; i < products; ++i) {
            const QString id = QStringLiteral("p-%1").arg(i);
            for (int variantRows = i % 4 == 1 ? 2 : 1; variantRows > 0; --variantRows, ++at) {
                const PosProduct& row = (*rows)[at];
                ASSERT_EQ(row.id(), id) << "row " << at;
                const PosProduct alone = PosProduct::fromJson(row.toJson());
                ASSERT_EQ(row.searchUtf8(), alone.searchUtf8()) << "row " << at;
                ASSERT_EQ(row.searchSignature(), alone.searchSignature()) << "row " << at;
            }
        }
        for (const char* typed : {"sku-0", "sku-8999", "sku-4500", "منتج 8997", "sku-8997"}) {
            const CatalogueQuery query(QString::fromUtf8(typed));
            QList<PosProduct> expected;
            for (const PosProduct& row : *rows) {
                if (row.matchesQuery(query)) expected.push_back(row);
            }
            EXPECT_FALSE(expected.isEmpty()) << typed;
            EXPECT_EQ(PosCatalogue::search(*rows, query), expected) << typed;
        }
    }
}

// The search skips a row whose signature rules the query out: no text the row holds may be ruled
// out, whatever its bytes (Arabic, digits, blanks) and length.
TEST(PosCatalogue, ASignatureNeverRulesOutTextTheRowHolds) {
    const QList<PosProduct> rows = assemble(R"([{"id":1,"name":"Tea","name_ar":"شاي أخضر","sku":"T-1"},
        {"id":2,"name":"Shirt","variants":[{"id":"s","name":"S","sku":"SH-S","barcode":"6281000000317"}]}])");
    for (const PosProduct& row : rows) {
        const std::string_view text = row.searchUtf8();
        ASSERT_FALSE(text.empty());
        for (std::size_t from = 0; from < text.size(); ++from) {
            for (std::size_t length = 1; length <= 8 && from + length <= text.size(); ++length) {
                const SearchSignature part = SearchSignature::of(text.substr(from, length));
                ASSERT_TRUE(row.searchSignature().mayContain(part)) << std::string(text.substr(from, length));
            }
        }
    }
    EXPECT_FALSE(rows[0].searchSignature().mayContain(SearchSignature::of("zq")));
}

namespace {

// A catalogue of texts of every length the search meets: English and Arabic names, upper case,
// Arabic-Indic digits, codes that share their first digits, blank fields, variants (an inactive one,
// a row with its variant chosen).
QList<PosProduct> variedSearchCatalogue() {
    const char* english[] = {
        "Tea",     "GREEN TEA 250g", "Cardamom Coffee Large Cup",
        "Milk 1L", "Water 0.250",    "Chicken Shawarma Plate with Garlic Sauce and Pickles",
        "X",       "Bread  Roll"};
    const char* arabic[] = {"شاي", "قهوة بالهيل كبير",           "ماء ٥٠٠ مل", "خبز",
                            "   ", "دجاج شاورما صحن كبير مع ثوم"};
    Json list = Json::array();
    for (int i = 0; i < 90; ++i) {
        Json product = Json::object();
        const std::string n = std::to_string(i);
        product["id"] = i + 1;
        product["name"] = std::string(english[i % 8]) + (i % 3 == 0 ? " " + n : std::string());
        product["name_ar"] = std::string(arabic[i % 6]) + (i % 4 == 0 ? " ٧" + n : std::string());
        if (i % 5 != 0) product["sku"] = "SKU-" + n + (i % 2 ? "-A" : "");
        if (i % 7 != 3) product["barcode"] = std::to_string(6281000000000LL + i * 37);
        if (i % 6 == 1) {
            Json variants = Json::array();
            for (const char* size : {"S", "M", "L"}) {
                Json variant =
                    Json::object({{"id", n + size}, {"name", size}, {"sku", "SKU-" + n + "-" + size}});
                variant["barcode"] = std::to_string(7281000000000LL + i * 3 + (size[0] - 'L'));
                if (size[0] == 'M') variant["is_active"] = false;
                variants.push_back(std::move(variant));
            }
            product["variants"] = std::move(variants);
            if (i % 12 == 1) product["selected_variant_id"] = n + "L";
        }
        list.push_back(std::move(product));
    }
    return PosCatalogue::assemble(list, Json());
}

// Pieces of the rows' own texts at every place and of many lengths, each also with its middle or its
// last letter changed (a near miss), written in upper case or with Arabic-Indic digits.
QStringList searchProbeQueries(const QList<PosProduct>& rows) {
    QStringList queries{QString(), QStringLiteral("   "), QStringLiteral("zzz"), QStringLiteral("٦٢٨١٠٠٠٠٠")};
    for (qsizetype r = 0; r < rows.size(); r += 7) {
        const QString text = rows[r].searchableText();
        for (qsizetype from = 0; from < text.size(); from += 3) {
            for (const qsizetype length : {1, 2, 3, 5, 9, 16, 17, 31, 40}) {
                if (from + length > text.size()) break;
                const QString piece = text.mid(from, length);
                queries << piece << piece.toUpper();
                QString missed = piece;
                missed[length / 2] = QChar(u'#');
                queries << missed;
                missed = piece;
                missed[length - 1] = QChar(missed[length - 1] == QChar(u'0') ? u'1' : u'0');
                queries << missed;
                QString arabicDigits = piece;
                for (QChar& c : arabicDigits) {
                    if (c >= QChar(u'0') && c <= QChar(u'9')) c = QChar(u'٠' + (c.unicode() - u'0'));
                }
                queries << arabicDigits;
            }
        }
    }
    queries.removeDuplicates();
    return queries;
}

} // namespace

// Over a varied catalogue, the search, the grid's filter and the row-by-row test all answer what
// the rows' texts hold, read as plain text.
TEST(PosCatalogue, SearchOfAVariedCatalogueFindsWhatTheRowsHold) {
    const QList<PosProduct> rows = variedSearchCatalogue();
    ASSERT_GT(rows.size(), 90);
    const ProductGridFilter grid(rows, {});
    const QStringList queries = searchProbeQueries(rows);
    ASSERT_GT(queries.size(), 1000);
    for (const QString& typed : queries) {
        const CatalogueQuery query(typed);
        QList<PosProduct> expected;
        std::vector<int> expectedIndexes;
        for (qsizetype i = 0; i < rows.size(); ++i) {
            const bool holds = query.isEmpty() || rows[i].searchableText().contains(query.text());
            ASSERT_EQ(rows[i].matchesQuery(query), holds) << typed.toStdString() << " row " << i;
            if (!holds) continue;
            expected.push_back(rows[i]);
            expectedIndexes.push_back(static_cast<int>(i));
        }
        ASSERT_EQ(PosCatalogue::search(rows, query), expected) << typed.toStdString();
        std::vector<int> shown = grid.shown(std::nullopt, typed);
        std::sort(shown.begin(), shown.end());
        ASSERT_EQ(shown, expectedIndexes) << typed.toStdString();
    }
}

namespace {

// A row as the terminal stores it (PosProduct::toJson's keys, in its order), with one variant.
Json storedCatalogueRow() {
    return Json::parse(R"({"id":"p-1","name":"Tea","name_ar":"شاي","name_en":"Tea","price_fils":250,
        "category_id":"c-1","sku":"T-1","barcode":"628100","image_url":"https://cdn.example/t.jpg",
        "stock_quantity":12,"track_inventory":true,"available":true,"has_modifiers":false,
        "variants":[{"id":"v-1","name":"Cup","name_ar":"كوب","name_en":"Cup","price_fils":300,"sku":"T-1-C",
        "barcode":"628101","stock_quantity":4,"is_active":true}],"selected_variant_id":"v-1"})");
}

Json storedCatalogueRow(const char* key, Json value) {
    Json row = storedCatalogueRow();
    row[key] = std::move(value);
    return row;
}

Json storedCatalogueVariantRow(const char* key, Json value) {
    Json row = storedCatalogueRow();
    row["variants"][0][key] = std::move(value);
    return row;
}

// The rows of a stored context's product list, read as a start reads them and as the decoder
// reads the same text.
struct StoredCatalogueReads {
    QList<PosProduct> fromText;
    QList<PosProduct> decoded;
};

StoredCatalogueReads readStoredCatalogue(const std::string& listText) {
    const std::string text = R"({"store":{"id":"s-1"},"products":)" + listText + "}";
    return {PosCatalogue::assembleDocument(JsonListDocument(text, "products"), Json()),
            PosCatalogue::assemble(Json::parse(text).at("products"), Json())};
}

} // namespace

// The terminal reads its own stored rows from their text; whatever the text holds, the rows are the
// ones the decoder gives for it, and rows in any other form are read the general way.
TEST(PosCatalogue, StoredRowsReadAsTheDecoderReadsTheSameText) {
    const Json inactive = Json::parse(R"({"id":"v-2","name":"Pot","name_ar":null,"name_en":null,
        "price_fils":900,"sku":null,"barcode":null,"stock_quantity":null,"is_active":false})");
    Json twoVariants = storedCatalogueRow("selected_variant_id", nullptr);
    twoVariants["variants"].push_back(inactive);
    twoVariants["variants"].push_back(storedCatalogueRow()["variants"][0]);
    twoVariants["variants"][2]["id"] = "v-3";

    struct Case {
        Json row;
        const char* why;
    };
    const Case cases[] = {
        {storedCatalogueRow(), "as stored"},
        {storedCatalogueRow("name", "  Tea  "), "texts are trimmed"},
        {storedCatalogueRow("name", " "), "a blank name takes the Arabic one"},
        {storedCatalogueRow("name", "NULL"), "\"null\" in any letter case is no name"},
        {storedCatalogueRow("name_ar", " undefined"), "nor is \"undefined\""},
        {storedCatalogueRow("name_ar", nullptr), "absent Arabic name"},
        {storedCatalogueRow("id", " p 1 "), "an identifier is not trimmed"},
        {storedCatalogueRow("id", "\xEF\xBB\xBFp-1"), "a leading U+FEFF stays a character"},
        {storedCatalogueRow("category_id", " c 1 "), "nor is a category"},
        {storedCatalogueRow("category_id", nullptr), "no category"},
        {storedCatalogueRow("image_url", "   "), "a blank picture address is none"},
        {storedCatalogueRow("barcode", "٦٢٨١٠٠"), "Arabic-Indic digits are searched as digits"},
        {storedCatalogueRow("stock_quantity", nullptr), "stock not counted"},
        {storedCatalogueRow("price_fils", -250), "a negative price"},
        {storedCatalogueRow("price_fils", 999999999999999999LL), "eighteen digits"},
        {storedCatalogueRow("price_fils", 1000000000000000000LL), "nineteen digits"},
        {storedCatalogueRow("price_fils", 250.0), "a real"},
        {storedCatalogueRow("price_fils", "0.250"), "a price as text"},
        {storedCatalogueRow("available", "no"), "a word for a flag"},
        {storedCatalogueRow("name", "Tea \"Royal\"\t\\"), "escapes in a text"},
        {storedCatalogueRow("variants", Json::array()), "no variants"},
        {twoVariants, "a product not expanded yet becomes one row per active variant"},
        {storedCatalogueVariantRow("id", ""), "a variant without an id is left out"},
        {storedCatalogueVariantRow("name", "  "), "a blank variant name takes the Arabic one"},
        {storedCatalogueVariantRow("is_active", false), "an inactive selected variant"},
        {storedCatalogueVariantRow("price_fils", nullptr),
         "a variant without a price sells at the product's"},
        {storedCatalogueVariantRow("stock_quantity", "7"), "stock as text"},
        {storedCatalogueRow("has_modifiers", 1), "a number for a flag"},
    };
    for (const Case& c : cases) {
        const StoredCatalogueReads read = readStoredCatalogue("[" + c.row.dump() + "]");
        EXPECT_EQ(read.fromText, read.decoded) << c.why;
        EXPECT_FALSE(read.fromText.isEmpty()) << c.why;
    }

    // Texts the encoder never writes, still JSON.
    const std::string stored = storedCatalogueRow().dump();
    std::string spaced = stored;
    spaced.insert(1, " ");
    Json reordered = Json::object();
    for (const char* key : {"name", "id", "price_fils", "variants", "selected_variant_id"})
        reordered[key] = storedCatalogueRow()[key];
    Json extra = storedCatalogueRow();
    extra["modifier_groups"] = Json::array({Json::object({{"id", "g"}})});
    std::string unicodeEscape = stored;
    unicodeEscape.replace(unicodeEscape.find("\"Tea\""), 5, "\"T\\u0065a\"");
    for (const std::string& row : {spaced, reordered.dump(), extra.dump(), unicodeEscape}) {
        const StoredCatalogueReads read = readStoredCatalogue("[" + row + "]");
        EXPECT_EQ(read.fromText, read.decoded) << row;
        EXPECT_EQ(read.fromText.size(), 1) << row;
    }

    // Two rows of one product share one list of variants; a third with another list has its own.
    Json second = storedCatalogueRow("name", "Tea - Pot");
    Json third = storedCatalogueVariantRow("sku", "T-9");
    const StoredCatalogueReads rows =
        readStoredCatalogue("[" + stored + "," + second.dump() + "," + third.dump() + "]");
    ASSERT_EQ(rows.fromText.size(), 3);
    EXPECT_EQ(rows.fromText, rows.decoded);
    EXPECT_EQ(rows.fromText[0].variants().constData(), rows.fromText[1].variants().constData());
    EXPECT_EQ(rows.fromText[2].variants().first().sku, QStringLiteral("T-9"));
}

// Text the decoder refuses is refused, whichever way the row would have been read.
TEST(PosCatalogue, StoredRowsTheDecoderRefusesAreRefused) {
    const std::string stored = storedCatalogueRow().dump();
    const auto replaced = [&stored](const std::string& what, const std::string& with) {
        std::string row = stored;
        row.replace(row.find(what), what.size(), with);
        return row;
    };
    std::string deep = "{\"id\":\"v-9\",\"tags\":";
    for (int i = 0; i < 300; ++i)
        deep += "[";
    for (int i = 0; i < 300; ++i)
        deep += "]";
    deep += "}";
    struct Case {
        std::string row;
        const char* why;
    };
    const Case cases[] = {
        {replaced(":250,", ":0250,"), "a leading zero"},
        {replaced("\"Tea\"", "\"T\xC3\""), "a cut UTF-8 sequence"},
        {replaced("\"Tea\"", "\"T\xC0\xA5\""), "an overlong UTF-8 sequence"},
        {replaced("\"Tea\"", "\"T\xED\xA0\x80\""), "an encoded surrogate"},
        {replaced("\"Tea\"", "\"T\x01\""), "a control character in a text"},
        {replaced("\"variants\":[", "\"variants\":[" + deep + ","), "nested beyond a stored record's depth"},
    };
    for (const Case& c : cases) {
        const std::string text = R"({"products":[)" + c.row + "]}";
        EXPECT_THROW(PosCatalogue::assembleDocument(JsonListDocument(text, "products"), Json()),
                     JsonListDocumentError)
            << c.why;
    }
}
