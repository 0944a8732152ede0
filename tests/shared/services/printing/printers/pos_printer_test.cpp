#include "shared/services/printing/printers/pos_printer.h"

#include <gtest/gtest.h>

using namespace tpos;

namespace {
PosPrinter withSettings(const char* settingsJson) {
    return PosPrinter(QStringLiteral("p"), QStringLiteral("P"), QStringLiteral("network"),
                      QStringLiteral("tcp://10.0.0.5:9100"), Json::parse(settingsJson), true);
}
std::set<QString> ids(std::initializer_list<const char*> texts) {
    std::set<QString> set;
    for (const char* text : texts)
        set.insert(QString::fromUtf8(text));
    return set;
}
} // namespace

TEST(PosPrinter, ReadsRegisterRecordsAndWritesTheStoredForm) {
    const Json record = Json::parse(R"({"id":7,"name":"Front","type":"network","connection_uri":"tcp://a",
        "settings":{"usage":"customer"},"status":"active","extra":1})");
    const PosPrinter printer = PosPrinter::fromJson(record);
    EXPECT_EQ(printer.id(), QStringLiteral("7")) << "a numeric id reads as its text";
    EXPECT_EQ(printer.printerType(), QStringLiteral("network"))
        << "\"type\" is read when \"printer_type\" is missing";
    EXPECT_EQ(printer.settings()["usage"], "customer")
        << "\"settings\" is read when \"settings_json\" is no map";
    const Json stored = printer.toJson();
    std::vector<std::string> keys;
    for (const auto& item : stored.items())
        keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "name", "printer_type", "connection_uri", "settings_json",
                                              "is_active"}));
    EXPECT_EQ(PosPrinter::fromJson(stored), printer) << "the stored form reads back the same";

    const PosPrinter bare = PosPrinter::fromJson(Json::object());
    EXPECT_EQ(bare.id(), QString());
    EXPECT_FALSE(bare.printerType().has_value());
    EXPECT_FALSE(bare.connectionUri().has_value());
    EXPECT_TRUE(bare.settings().is_object());
}

TEST(PosPrinter, ActiveUnlessSwitchedOffPlainly) {
    struct Case {
        const char* json;
        bool active;
        const char* why;
    };
    const Case cases[] = {
        {R"({})", true, "nothing said"},
        {R"({"is_active":false})", false, "the boolean false"},
        {R"({"is_active":true,"status":"inactive"})", false, "an inactive status switches it off too"},
        {R"({"status":"inactive"})", false, "status inactive"},
        {R"({"is_active":"false"})", true, "only the boolean false switches it off"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PosPrinter::fromJson(Json::parse(c.json)).isActive(), c.active) << c.why;
}

TEST(PosPrinter, UsageDecidesDefaultsUnlessABooleanFlagDoes) {
    struct Case {
        const char* settings;
        bool customer;
        bool kitchen;
        const char* why;
    };
    const Case cases[] = {
        {R"({"usage":"Both"})", true, true, "usage in any letter case"},
        {R"({"usage":"both","is_default_customer":false})", false, true,
         "a boolean flag overrides the usage"},
        {R"({"usage":"customer","is_default_kitchen":"true"})", true, false,
         "a flag written as text does not decide"},
        {R"({"default_usage":"kitchen"})", false, true, "the older key when usage is missing"},
        {R"({})", false, false, "no usage"},
    };
    for (const Case& c : cases) {
        const PosPrinter printer = withSettings(c.settings);
        EXPECT_EQ(printer.customerDefault(), c.customer) << c.why;
        EXPECT_EQ(printer.kitchenDefault(), c.kitchen) << c.why;
    }
    EXPECT_TRUE(withSettings(R"({"default_usage":"kitchen"})").isKitchenPrinter());
}

TEST(PosPrinter, KitchenCategoriesInEveryWrittenForm) {
    struct Case {
        const char* settings;
        std::set<QString> categories;
        const char* why;
    };
    const Case cases[] = {
        {R"({"category_ids":"12, 15 7"})", ids({"12", "15", "7"}), "text split at commas and blanks"},
        {R"({"category_ids":[12,15,null,""]})", ids({"12", "15"}), "numbers as text, empty ones dropped"},
        {R"({"categoryIds":["3"]})", ids({"3"}), "camel-case key"},
        {R"({"kitchen_category_ids":"4"})", ids({"4"}), "older key"},
        {R"({"category_ids":[],"categoryIds":["3"]})", ids({}), "the first key present decides, even empty"},
        {R"({"category_ids":null,"categoryIds":["3"]})", ids({"3"}), "a null key is skipped"},
        {R"({"category_ids":9})", ids({"9"}), "a lone number is one id"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(withSettings(c.settings).categoryIds(), c.categories) << c.why;

    EXPECT_TRUE(withSettings(R"({"category_ids":"1"})").isKitchenPrinter())
        << "categories make a kitchen printer";
    EXPECT_TRUE(withSettings(R"({"station_ids":["grill"]})").isKitchenPrinter()) << "so do stations";
    EXPECT_FALSE(withSettings(R"({"usage":"customer","category_ids":" "})").isKitchenPrinter());
}

TEST(PosPrinter, ConnectionIdentityFallsBackToTheId) {
    const PosPrinter noAddress(QStringLiteral("p9"), QStringLiteral("P"), std::nullopt, QStringLiteral("  "),
                               Json::object(), true);
    EXPECT_EQ(noAddress.connectionIdentity(), QStringLiteral("id:p9"));
    const PosPrinter untyped(QStringLiteral("p9"), QStringLiteral("P"), std::nullopt, QStringLiteral("COM3"),
                             Json::object(), true);
    EXPECT_EQ(untyped.connectionIdentity(), QStringLiteral("network|com3"))
        << "no type and no scheme: network";
}
