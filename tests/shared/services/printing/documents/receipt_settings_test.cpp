#include "shared/services/printing/documents/receipt_settings.h"

#include "core/offline/memory_offline_store.h"
#include "support/async_test.h"
#include "support/print_fixtures.h"

#include <gtest/gtest.h>

using namespace tpos;

TEST(ReceiptSettings, OnlyAClearNoSwitchesAnOptionOff) {
    struct Case {
        Json value;
        bool on;
        const char* why;
    };
    const Case cases[] = {
        {Json(), true, "null"},
        {"maybe", true, "an unknown word"},
        {" OFF ", false, "off, any case, blanks"},
        {"no", false, "no"},
        {0, false, "zero"},
        {0.5, true, "a non-zero real"},
        {"1", true, "text one"},
        {false, false, "boolean"},
    };
    for (const Case& c : cases) {
        Json settings = Json::object();
        settings["auto_print"] = c.value;
        EXPECT_EQ(ReceiptSettings::flag(settings, "auto_print"), c.on) << c.why;
    }
    EXPECT_TRUE(ReceiptSettings::flag(Json::object(), "auto_print")) << "a missing option is on";
}

TEST(ReceiptSettings, CopiesAreAWholeNumberFromOneToFive) {
    struct Case {
        Json value;
        int copies;
        const char* why;
    };
    const Case cases[] = {
        {"3", 3, "text"},        {0, 1, "below one"}, {9, 5, "above five"}, {2.7, 2, "a real is truncated"},
        {"two", 1, "no number"}, {Json(), 1, "null"}, {-4, 1, "negative"}};
    for (const Case& c : cases) {
        Json settings = Json::object();
        settings["copies"] = c.value;
        EXPECT_EQ(ReceiptSettings::copies(settings), c.copies) << c.why;
    }
}

TEST(ReceiptSettings, DefaultsThenTheStoresSettingsThenItsLogo) {
    MemoryOfflineStore store;
    const ReceiptContext none = await(ReceiptSettings::load(store));
    EXPECT_EQ(none.settings, ReceiptSettings::defaults()) << "no register context: the defaults";
    EXPECT_EQ(none.store, Json::object());

    printfx::storeContext(store, Json::parse(R"({"name":"Cafe","logo":" https://cdn/x.png ",
        "meta_json":{"logo_url":"https://cdn/meta.png"},
        "settings_json":{"receipt":{"copies":2,"auto_print":null,"language":"en","logo_url":"NULL"}}})"));
    const ReceiptContext context = await(ReceiptSettings::load(store));
    EXPECT_EQ(context.settings["copies"], 2);
    EXPECT_TRUE(context.settings["auto_print"].is_null()) << "the store's null is written over the default";
    EXPECT_EQ(context.settings["language"], "en");
    EXPECT_EQ(context.settings["logo_url"], "https://cdn/x.png")
        << "a NULL text is no logo; the store's logo, trimmed";
    EXPECT_EQ(context.settings.size(), ReceiptSettings::defaults().size());
    EXPECT_EQ(context.store["name"], "Cafe");
}

TEST(ReceiptSettings, FirstUsableText) {
    EXPECT_EQ(ReceiptSettings::firstText({Json("Undefined"), Json("  "), Json(nullptr), Json(" Cafe ")}),
              "Cafe");
    EXPECT_EQ(ReceiptSettings::firstText({Json(42)}), "42");
    EXPECT_TRUE(ReceiptSettings::firstText({Json("null")}).is_null());
    EXPECT_EQ(ReceiptSettings::normalizedLanguage(Json("EN ")), QStringLiteral("en"));
    EXPECT_EQ(ReceiptSettings::normalizedLanguage(Json("fr")), QStringLiteral("ar"));
}
