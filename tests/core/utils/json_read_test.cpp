#include "core/utils/json_read.h"

#include <gtest/gtest.h>

using namespace tpos;

TEST(JsonRead, MissingValues) {
    const Json record = Json::parse(R"({"a":null,"b":"  ","c":"null","d":"undefined","e":" x "})");
    for (const char* key : {"a", "b", "c", "d", "absent"}) {
        EXPECT_FALSE(JsonRead::text(record, {key}).has_value()) << key << " counts as missing";
    }
    EXPECT_EQ(JsonRead::text(record, {"e"}), QStringLiteral("x")) << "texts are trimmed";
}

TEST(JsonRead, KeysAreTriedInOrderSkippingMissingOnes) {
    const Json record = Json::parse(R"({"store_id":" ","storeId":"s-2","store":"s-3"})");
    EXPECT_EQ(JsonRead::text(record, {"store_id", "storeId", "store"}), QStringLiteral("s-2"));
}

TEST(JsonRead, NumbersAndBooleansAsText) {
    const Json record = Json::parse(R"({"i":"42","r":"2.5","w":2.0,"t":true,"n":12})");
    EXPECT_EQ(JsonRead::integer(record, {"i"}), 42);
    EXPECT_EQ(JsonRead::integer(record, {"w"}), 2) << "a whole real is an integer";
    EXPECT_FALSE(JsonRead::integer(record, {"r"}).has_value()) << "2.5 is not an integer";
    EXPECT_DOUBLE_EQ(*JsonRead::real(record, {"r"}), 2.5);
    EXPECT_EQ(JsonRead::text(record, {"t"}), QStringLiteral("true"));
    EXPECT_EQ(JsonRead::text(record, {"n"}), QStringLiteral("12"));
    EXPECT_EQ(JsonRead::text(record, {"w"}), QStringLiteral("2"));
}

TEST(JsonRead, BooleanWordsAreAParameter) {
    struct Case {
        Json value;
        std::optional<bool> standard;
        std::optional<bool> custom;
        const char* why;
    };
    const BoolWords registerWords{{"true", "1", "yes", "active", "available"},
                                  {"false", "0", "no", "inactive", "unavailable"}};
    const Case cases[] = {
        {true, true, true, "a boolean is itself"},
        {"YES", true, true, "words compare without letter case"},
        {" on ", true, std::nullopt, "on is a standard word only"},
        {"active", std::nullopt, true, "active belongs to one family"},
        {1, true, true, "the number 1"},
        {0, false, false, "the number 0"},
        {"maybe", std::nullopt, std::nullopt, "unknown words read as missing"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(JsonRead::asBool(c.value), c.standard) << c.why;
        EXPECT_EQ(JsonRead::asBool(c.value, registerWords), c.custom) << c.why;
    }
}

TEST(JsonRead, TimesAndContainers) {
    const Json record = Json::parse(R"({"at":"2024-05-01T10:00:00Z","o":{"k":1},"l":[1,2],"x":"text"})");
    EXPECT_EQ(JsonRead::time(record, {"at"})->micros(), 1714557600000000);
    EXPECT_EQ(JsonRead::objectOr(record, {"x", "o"}).at("k"), 1);
    EXPECT_EQ(JsonRead::listOr(record, {"o", "l"}).size(), 2u);
    EXPECT_TRUE(JsonRead::listOr(record, {"nothing"}).empty());
}

TEST(JsonRead, TruncatedIntegers) {
    struct Case {
        Json value;
        std::optional<std::int64_t> read;
        const char* why;
    };
    const Case cases[] = {
        {2.7, 2, "a real is truncated"},    {-2.7, -2, "toward zero"},
        {"3", 3, "integer text"},           {"2.7", std::nullopt, "real text is not truncated"},
        {1e300, std::nullopt, "too large"}, {Json(), std::nullopt, "null"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(JsonRead::asTruncatedInteger(c.value), c.read) << c.why;
}

TEST(JsonRead, KeyListsWhereOnlyNullPassesOn) {
    const Json record = Json::parse(R"({"a":null,"b":" ","c":"x"})");
    EXPECT_EQ(JsonRead::firstNonNull(record, {"a", "b", "c"}), &record.at("b"))
        << "a blank text stops the search";
    EXPECT_EQ(JsonRead::firstNonNull(record, {"absent", "a"}), nullptr);
}

TEST(JsonRead, RawTextAndRoundedIntegers) {
    EXPECT_EQ(JsonRead::asRawText(Json(" id ")), QStringLiteral(" id ")) << "identifiers are not trimmed";
    EXPECT_EQ(JsonRead::asRawText(Json(0.1)), QStringLiteral("0.1")) << "shortest form, not 17 digits";
    EXPECT_EQ(JsonRead::asText(Json(0.1)), QStringLiteral("0.1"));
    EXPECT_FALSE(JsonRead::asRawText(Json()).has_value());

    using JsonRead::Rounding;
    struct Case {
        Json value;
        Rounding rounding;
        bool decimalText;
        std::optional<std::int64_t> expected;
        const char* why;
    };
    const Case cases[] = {
        {-2.5, Rounding::truncate, false, -2, "reals truncate toward zero"},
        {-2.5, Rounding::floor, false, -3, "or floor"},
        {"250.9", Rounding::truncate, true, 250, "decimal text when allowed"},
        {"250.9", Rounding::truncate, false, std::nullopt, "integer text only"},
        {" 42 ", Rounding::truncate, false, 42, "surrounding blanks ignored"},
        {1e300, Rounding::truncate, false, std::nullopt, "out of range"},
        {true, Rounding::truncate, true, std::nullopt, "booleans are not numbers"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(JsonRead::asRoundedInteger(c.value, c.rounding, c.decimalText), c.expected) << c.why;
}

TEST(JsonRead, AnyNonZeroNumberIsTrue) {
    EXPECT_EQ(JsonRead::asBool(Json(2)), true);
    EXPECT_EQ(JsonRead::asBool(Json(-0.5)), true);
    EXPECT_EQ(JsonRead::asBool(Json(0.0)), false);
}

TEST(JsonRead, StrictListsRefuseOtherValues) {
    const Json record = Json::parse(R"({"l":[1],"n":null,"o":{},"t":"x"})");
    EXPECT_EQ(JsonRead::strictList(record, "l").size(), 1u);
    EXPECT_TRUE(JsonRead::strictList(record, "n").empty());
    EXPECT_TRUE(JsonRead::strictList(record, "absent").empty());
    EXPECT_THROW(JsonRead::strictList(record, "o"), JsonTypeError);
    EXPECT_THROW(JsonRead::strictList(record, "t"), JsonTypeError);
}
