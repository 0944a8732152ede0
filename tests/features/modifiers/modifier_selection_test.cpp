#include "features/modifiers/application/modifier_selection.h"

#include "support/qt_print.h"

#include <gtest/gtest.h>

using namespace tpos;

namespace {

// Size: required, one of three; Extras: optional, up to two; a choice priced 0.
std::vector<ProductModifierGroup> groups() {
    return ProductModifierGroup::groupsFrom(Json::parse(R"([
        {"id": 1, "group_type": "option", "name": "Size", "name_ar": "الحجم", "name_en": "Size", "is_required": true, "min_selections": 0,
         "max_selections": 1, "modifiers": [{"id": "s", "name": "Small"}, {"id": "m", "name": "Medium", "price_fils": 250},
                                            {"id": "l", "name": "Large", "name_ar": "كبير", "name_en": "Large",
                                             "price_fils": 500}]},
        {"id": 2, "name": "Extras", "max_selections": 2,
         "modifiers": [{"id": "x1", "name": "Cheese", "price_fils": 250}, {"id": "x2", "name": "Olives", "price_fils": 500},
                       {"id": "x3", "name": "Onion"}]}
    ])"));
}

} // namespace

TEST(ModifierSelection, RequiredAndMaximumChoicesAreEnforced) {
    ModifierSelection selection(groups());
    ASSERT_EQ(selection.groups().size(), 2u);
    const QString size = selection.groups()[0].key;
    const QString extras = selection.groups()[1].key;
    EXPECT_EQ(ModifierSelection::effectiveMinimum(selection.groups()[0]), 1) << "required with minimum 0";

    EXPECT_FALSE(selection.submit("en"));
    EXPECT_EQ(selection.error(), "Choose one Size.");
    EXPECT_FALSE(selection.submit("ar"));
    EXPECT_EQ(selection.error(), "اختر واحدًا من الحجم.");

    selection.toggle(size, "s");
    EXPECT_EQ(selection.error(), "") << "a tap clears the error";
    selection.toggle(size, "l");
    EXPECT_FALSE(selection.isChosen(size, "s")) << "a single-choice group replaces its choice";
    selection.toggle(extras, "x1");
    selection.toggle(extras, "x2");
    selection.toggle(extras, "x3");
    EXPECT_FALSE(selection.isChosen(extras, "x3")) << "a full group ignores a third choice";
    EXPECT_EQ(selection.selectedPriceFils(), 500 + 250 + 500);

    const auto result = selection.submit("en");
    ASSERT_TRUE(result);
    ASSERT_EQ(result->size(), 3u);
    EXPECT_EQ((*result)[0].dump(), R"({"id":"l","group_id":"1","group_key":"option:1","group_type":"option",)"
                                   R"("name":"Large","name_ar":"كبير","name_en":"Large","price_fils":500})");
    EXPECT_EQ((*result)[2]["id"], "x2");

    selection.toggle(size, "l");
    EXPECT_FALSE(selection.isChosen(size, "l")) << "a tap on the chosen one unchooses it";
}

TEST(ModifierSelection, InitialChoicesAreKeptAsTheyCame) {
    const std::vector<Json> initial = {
        Json::parse(R"({"id": "s", "group_key": "option:1"})"),
        Json::parse(R"({"id": "m", "group_id": 1, "group_type": " OPTION "})"),
        Json::parse(R"({"id": "z", "group_key": "modifier:99"})"), // a group the product no longer has
    };
    ModifierSelection selection(groups(), initial);
    const QString size = selection.groups()[0].key;
    EXPECT_TRUE(selection.isChosen(size, "s"));
    EXPECT_TRUE(selection.isChosen(size, "m"));
    EXPECT_FALSE(selection.submit("en")) << "two choices in a single-choice group";
    EXPECT_EQ(selection.error(), "Choose one Size.");
    selection.toggle(size, "m");
    EXPECT_TRUE(selection.submit("en"));
}

// Counting a group's choices counts only those it still offers: a stale id neither fills a required
// group nor pushes a single-choice group over its maximum.
TEST(ModifierSelection, ChoicesThatLeftTheCatalogueDoNotCount) {
    struct Case {
        const char* why;
        std::vector<const char*> initial; // ids in the Size group
        bool applies;
    };
    const Case cases[] = {
        {"a stale id alone leaves the required group empty", {"gone"}, false},
        {"a stale id beside a current one", {"gone", "s"}, true},
        {"two stale ids", {"gone", "old"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        std::vector<Json> initial;
        for (const char* id : c.initial) {
            Json map = Json::object();
            map["id"] = id;
            map["group_key"] = "option:1";
            initial.push_back(map);
        }
        ModifierSelection selection(groups(), initial);
        const auto result = selection.submit("en");
        EXPECT_EQ(result.has_value(), c.applies) << selection.error().toStdString();
        if (!c.applies) EXPECT_EQ(selection.error(), "Choose one Size.");
        if (result) {
            ASSERT_EQ(result->size(), 1u);
            EXPECT_EQ((*result)[0]["id"], "s");
        }
    }
}

TEST(ModifierSelection, OptionalGroupsAloneGiveAnEmptyList) {
    auto optional = groups();
    optional.erase(optional.begin());
    ModifierSelection selection(optional);
    const auto result = selection.submit("en");
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->empty());
    EXPECT_EQ(selection.selectedPriceFils(), 0);
}

// The refusal names what the group asks for in plain words: one, an exact number, at most, or a range.
TEST(ModifierSelection, RefusalSaysWhatTheGroupAsksFor) {
    struct Case {
        int minimum;
        int maximum;
        int chosen;
        const char* english;
        const char* arabic;
    };
    const Case cases[] = {
        {1, 1, 0, "Choose one Sauce.", "اختر واحدًا من الصوص."},
        {2, 2, 1, "Choose 2 from Sauce.", "اختر 2 من الصوص."},
        {0, 2, 3, "Choose at most 2 from Sauce.", "اختر 2 على الأكثر من الصوص."},
        {1, 3, 0, "Choose 1 to 3 from Sauce.", "اختر من 1 إلى 3 من الصوص."},
        {2, 4, 5, "Choose 2 to 4 from Sauce.", "اختر من 2 إلى 4 من الصوص."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.minimum) + ".." + std::to_string(c.maximum));
        Json group = Json::parse(R"({"id": 7, "group_type": "modifier", "name": "Sauce", "name_ar": "الصوص",
            "name_en": "Sauce", "modifiers": [{"id": "a"}, {"id": "b"}, {"id": "c"}, {"id": "d"}, {"id": "e"}]})");
        group["min_selections"] = c.minimum;
        group["max_selections"] = c.maximum;
        std::vector<Json> initial;
        for (int i = 0; i < c.chosen; ++i) {
            Json map = Json::object();
            map["id"] = std::string(1, char('a' + i));
            map["group_key"] = "modifier:7";
            initial.push_back(map);
        }
        ModifierSelection selection(ProductModifierGroup::groupsFrom(Json::array({group})), initial);
        ASSERT_EQ(selection.groups().size(), 1u);
        EXPECT_FALSE(selection.submit("en"));
        EXPECT_EQ(selection.error(), QString::fromUtf8(c.english));
        EXPECT_FALSE(selection.submit("ar"));
        EXPECT_EQ(selection.error(), QString::fromUtf8(c.arabic));
    }
}
