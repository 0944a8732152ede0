#include "core/api/register_json.h"

#include "support/qt_print.h"

#include <gtest/gtest.h>

#include <functional>

using namespace tpos;

namespace {

const QString kMissing = QStringLiteral("<missing>");

QString show(const std::optional<QString>& text) {
    return text ? QStringLiteral("'%1'").arg(*text) : kMissing;
}
QString show(const std::optional<std::int64_t>& number) {
    return number ? QString::number(*number) : kMissing;
}
QString show(bool flag) {
    return flag ? QStringLiteral("true") : QStringLiteral("false");
}
QString show(const Json& json) {
    return jsonText(json);
}
const Json* v(const Json& record) {
    return record.contains("v") ? &record.at("v") : nullptr;
}

// One reading: the record (JSON text), how it is read, the expected result and why.
struct Case {
    const char* rule;
    const char* record;
    std::function<QString(const Json&)> read;
    const char* expected;
};

} // namespace

TEST(RegisterJson, NumberedReadingRules) {
    using namespace RegisterJson;
    auto keyList = [](const Json& r) { return show(cleanText(r, {"a", "b"})); };
    auto clean = [](const Json& r) { return show(cleanText(v(r))); };
    auto raw = [](const Json& r) { return show(v(r) ? rawText(*v(r)) : std::nullopt); };
    auto idText = [](const Json& r) { return interpolatedText(v(r)); };
    auto lenient = [](const Json& r) { return show(lenientBool(v(r))); };
    auto lenientFalse = [](const Json& r) { return show(lenientBool(v(r), false)); };
    auto strict = [](const Json& r) { return show(strictBool(v(r))); };
    auto qty = [](const Json& r) { return show(quantity(v(r))); };
    auto whole = [](const Json& r) { return show(wholeNumber(v(r))); };
    auto filled = [](const Json& r) { return show(notBlank(v(r))); };
    auto fils = [](const Json& r) {
        const auto amount = filsAmount(r, {"price_fils", "priceFils"}, {"price"});
        return amount ? QString::number(*amount) : kMissing;
    };
    auto obj = [](const Json& r) { return show(object(r, "v")); };
    auto objects = [](const Json& r) { return show(objectList(r, "v")); };

    const Case cases[] = {
        // Rule 1: only null passes on to the next key; a blank text stops the search.
        {"1 null passes on", R"({"a":null,"b":"x"})", keyList, "'x'"},
        {"1 absent passes on", R"({"b":"x"})", keyList, "'x'"},
        {"1 blank stops", R"({"a":"  ","b":"x"})", keyList, "<missing>"},
        {"1 'null' text stops", R"({"a":"NULL","b":"x"})", keyList, "<missing>"},
        // Rule 2: trimmed; blank, null and undefined in any letter case are missing.
        {"2 trimmed", R"({"v":"  قهوة  "})", clean, "'قهوة'"},
        {"2 Undefined", R"({"v":" Undefined "})", clean, "<missing>"},
        {"2 number as text", R"({"v":12})", clean, "'12'"},
        {"2 boolean as text", R"({"v":false})", clean, "'false'"},
        // Rule 3: untrimmed, numbers in decimal.
        {"3 untrimmed", R"({"v":" a "})", raw, "' a '"},
        {"3 number", R"({"v":12})", raw, "'12'"},
        {"3 real keeps its fraction", R"({"v":2.5})", raw, "'2.5'"},
        {"3 null", R"({"v":null})", raw, "<missing>"},
        // Rule 4: null becomes the four letters null.
        {"4 absent", R"({})", idText, "null"},
        {"4 null", R"({"v":null})", idText, "null"},
        {"4 number", R"({"v":5})", idText, "5"},
        // Rule 5: fallback for null and unknown words; a number is true unless zero.
        {"5 null gives fallback", R"({"v":null})", lenientFalse, "false"},
        {"5 available", R"({"v":" Available "})", lenientFalse, "true"},
        {"5 unavailable", R"({"v":"unavailable"})", lenient, "false"},
        {"5 inactive", R"({"v":"INACTIVE"})", lenient, "false"},
        {"5 unknown word gives fallback", R"({"v":"maybe"})", lenient, "true"},
        {"5 unknown word gives fallback false", R"({"v":"maybe"})", lenientFalse, "false"},
        {"5 on is not a word of this family", R"({"v":"on"})", lenientFalse, "false"},
        {"5 number 2", R"({"v":2})", lenientFalse, "true"},
        {"5 number 0.0", R"({"v":0.0})", lenient, "false"},
        // Rule 6: everything but the four true words is false.
        {"6 null", R"({"v":null})", strict, "false"},
        {"6 active", R"({"v":" Active"})", strict, "true"},
        {"6 available is not enough", R"({"v":"available"})", strict, "false"},
        {"6 unknown", R"({"v":"maybe"})", strict, "false"},
        {"6 number", R"({"v":3})", strict, "true"},
        // Rule 7: floored, decimal text accepted.
        {"7 integer", R"({"v":4})", qty, "4"},
        {"7 real floored", R"({"v":2.7})", qty, "2"},
        {"7 negative real floored", R"({"v":-2.5})", qty, "-3"},
        {"7 decimal text", R"({"v":" 3.9 "})", qty, "3"},
        {"7 letters", R"({"v":"three"})", qty, "<missing>"},
        {"7 boolean", R"({"v":true})", qty, "<missing>"},
        {"7 null", R"({"v":null})", qty, "<missing>"},
        // Rule 8: truncated, integer text only.
        {"8 real truncated", R"({"v":-2.7})", whole, "-2"},
        {"8 integer text", R"({"v":" 180 "})", whole, "180"},
        {"8 decimal text refused", R"({"v":"2.5"})", whole, "<missing>"},
        // Rule 9: null and "null" (any case) are blank, "undefined" is not.
        {"9 null", R"({"v":null})", filled, "false"},
        {"9 Null text", R"({"v":" Null "})", filled, "false"},
        {"9 spaces", R"({"v":"   "})", filled, "false"},
        {"9 undefined counts", R"({"v":"undefined"})", filled, "true"},
        {"9 zero counts", R"({"v":0})", filled, "true"},
        // Rule 10: fils first, then dinars; a blank fils text stops its key list.
        {"10 fils", R"({"price_fils":"1500","price":"9"})", fils, "1500"},
        {"10 unreadable fils falls to dinars", R"({"price_fils":"abc","price":"0.1235"})", fils, "124"},
        {"10 second fils key", R"({"price_fils":null,"priceFils":70})", fils, "70"},
        {"10 nothing", R"({"price":"free"})", fils, "<missing>"},
        // Rule 11: objects copied, anything else empty.
        {"11 object", R"({"v":{"k":1}})", obj, R"({"k":1})"},
        {"11 list", R"({"v":[1]})", obj, "{}"},
        {"11 absent", R"({})", obj, "{}"},
        // Rule 13: objects kept, other values become code/name pairs, blanks and nulls dropped.
        {"13 mixed", R"({"v":["cash",{"code":"knet"}," ",3,null]})", objects,
         R"([{"code":"cash","name":"cash"},{"code":"knet"},{"code":"3","name":"3"}])"},
        {"13 absent", R"({})", objects, "[]"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.read(Json::parse(c.record)), QString::fromUtf8(c.expected)) << "rule " << c.rule;
    }
}

TEST(RegisterJson, ListValuedKeyHoldingANonListFailsTheRecord) {
    // Rule 12: absent and null read as empty lists; a text or an object cannot be read.
    EXPECT_TRUE(RegisterJson::list(Json::parse(R"({})"), "v").empty());
    EXPECT_TRUE(RegisterJson::list(Json::parse(R"({"v":null})"), "v").empty());
    EXPECT_EQ(RegisterJson::list(Json::parse(R"({"v":[1,2]})"), "v").size(), 2u);
    EXPECT_THROW(RegisterJson::list(Json::parse(R"({"v":{"a":1}})"), "v"), JsonTypeError);
    EXPECT_THROW(RegisterJson::objectList(Json::parse(R"({"v":"cash"})"), "v"), JsonTypeError);
}
