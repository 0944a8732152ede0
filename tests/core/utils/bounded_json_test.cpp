#include "core/utils/bounded_json.h"

#include <gtest/gtest.h>

using namespace tpos;

namespace {

std::string nestedArrays(int depth, const std::string& inner = "") {
    return std::string(static_cast<size_t>(depth), '[') + inner +
           std::string(static_cast<size_t>(depth), ']');
}

} // namespace

// What parses is exactly what the library's own parser gives: order, duplicates, numbers, texts.
TEST(BoundedJson, ParsesWhatTheLibraryParses) {
    // An object of many members, each holding more objects and lists, as a product row does.
    std::string wide = "{";
    for (int n = 0; n < 40; ++n)
        wide += (n ? ",\"m" : "\"m") + std::to_string(n) + R"(":{"v":[)" + std::to_string(n) +
                R"(,{"w":"x"}],"o":{}})";
    wide += R"(,"m3":"again"})";
    const std::string texts[] = {
        R"({"b":1,"a":[1,2.5,-3,18446744073709551615,"x\u00e9",true,false,null],"c":{"d":{}}})",
        R"({"k":1,"k":2,"z":[[],{}]})",
        R"({"k":{"x":1},"m":2,"k":[3],"n":{"k":1,"k":{"y":2}}})",
        wide,
        R"("just a text")",
        "42",
        "  [ 1 , { \"a\" : [ ] } ]  ",
        R"({"ar":"سلام","emoji":"\ud83d\ude00"})",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        const BoundedJson::Result result = BoundedJson::read(text);
        ASSERT_TRUE(result.ok()) << result.error.toStdString();
        EXPECT_EQ(result.value, Json::parse(text));
        EXPECT_EQ(result.value.dump(), Json::parse(text).dump()) << "keys keep their order";
    }
}

TEST(BoundedJson, RefusesTextNestedBeyondTheLimitAndMalformedText) {
    struct Case {
        std::string text;
        int limit;
        BoundedJson::Failure failure;
        const char* why;
    };
    const std::vector<Case> cases = {
        {nestedArrays(100), 100, BoundedJson::Failure::none, "arrays at the limit"},
        {nestedArrays(101), 100, BoundedJson::Failure::tooDeep, "one array beyond"},
        {"{\"a\":" + nestedArrays(99) + "}", 100, BoundedJson::Failure::none, "an object counts one level"},
        {"{\"a\":" + nestedArrays(100) + "}", 100, BoundedJson::Failure::tooDeep, "an object and 100 arrays"},
        {nestedArrays(150), BoundedJson::storedDepth, BoundedJson::Failure::none, "stored records go deeper"},
        {"[\"" + std::string(500, '[') + "\"]", 3, BoundedJson::Failure::none, "brackets in a text are text"},
        {nestedArrays(100000), 100, BoundedJson::Failure::tooDeep, "a hundred thousand arrays"},
        {"[" + nestedArrays(100000) + "]", 100, BoundedJson::Failure::tooDeep, "unbalanced and deep"},
        {"{\"success\": tru", 100, BoundedJson::Failure::malformed, "truncated"},
        {"", 100, BoundedJson::Failure::malformed, "empty"},
        {"[1] 2", 100, BoundedJson::Failure::malformed, "trailing text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const BoundedJson::Result result = BoundedJson::read(c.text, c.limit);
        EXPECT_EQ(result.failure, c.failure) << result.error.toStdString();
        if (c.failure == BoundedJson::Failure::none) {
            EXPECT_FALSE(result.value.is_discarded());
            continue;
        }
        EXPECT_TRUE(result.value.is_discarded());
        EXPECT_TRUE(BoundedJson::parse(c.text, c.limit).is_discarded());
        if (c.failure == BoundedJson::Failure::tooDeep) {
            EXPECT_EQ(result.error, QStringLiteral("JSON nested deeper than %1 levels").arg(c.limit));
        } else {
            EXPECT_TRUE(result.error.contains(QLatin1String("parse error"))) << result.error.toStdString();
        }
    }
}
