#include "core/money/pos_money_contract.h"

#include <gtest/gtest.h>

using namespace tpos;

namespace {
QString violationOf(const Json& body) {
    try {
        PosMoneyContract::assertCanonical(body);
    } catch (const PosMoneyContractError& error) {
        return QString::fromUtf8(error.what());
    }
    return {};
}
} // namespace

TEST(PosMoneyContract, AliasTableHasEveryPairInOrder) {
    const auto& table = PosMoneyContract::aliases();
    ASSERT_EQ(table.size(), 21u);
    EXPECT_STREQ(table.front().decimalKey, "subtotal");
    EXPECT_STREQ(table[2].decimalKey, "discount_amount");
    EXPECT_STREQ(table[2].canonicalKey, "discount_fils");
    EXPECT_STREQ(table[9].decimalKey, "total_amount");
    EXPECT_STREQ(table[9].canonicalKey, "total_fils");
    EXPECT_STREQ(table.back().decimalKey, "cash_difference");
    // Every row removes its decimal key beside its twin, and only then.
    for (const auto& alias : table) {
        Json body = Json::object();
        body[alias.decimalKey] = "1.000";
        EXPECT_EQ(PosMoneyContract::canonicalize(body), body)
            << alias.decimalKey << " without its twin stays";
        body[alias.canonicalKey] = 1000;
        const Json result = PosMoneyContract::canonicalize(body);
        EXPECT_FALSE(result.contains(alias.decimalKey)) << alias.decimalKey;
        EXPECT_EQ(result.at(alias.canonicalKey), 1000);
        EXPECT_FALSE(violationOf(body).isEmpty()) << alias.decimalKey;
        EXPECT_TRUE(violationOf(result).isEmpty()) << alias.decimalKey;
    }
}

TEST(PosMoneyContract, CanonicalizeWalksNestedObjectsAndLists) {
    const Json body = Json::parse(R"({
        "total": "1.500", "total_fils": 1500,
        "items": [{"unit_price": "0.500", "unit_price_fils": 500, "amount": "0.500"}],
        "nested": [[{"tax": "0.1", "tax_amount": "0.1", "tax_fils": null}], 3, "x"]
    })");
    const Json before = body;
    const Json result = PosMoneyContract::canonicalize(body);
    EXPECT_EQ(result, Json::parse(R"({
        "total_fils": 1500,
        "items": [{"unit_price_fils": 500, "amount": "0.500"}],
        "nested": [[{"tax_fils": null}], 3, "x"]
    })"))
        << "amount has no twin and stays; a null twin still removes both of its aliases";
    EXPECT_EQ(body, before) << "the input is not changed";
    EXPECT_EQ(result.begin().key(), "total_fils") << "entries keep their order";
}

TEST(PosMoneyContract, CheckNamesThePathOfTheFirstAlias) {
    const struct {
        const char* body;
        const char* message;
    } cases[] = {
        {R"({"items":[{"payload":{"tax":"0.1","tax_fils":100}}]})",
         R"(POS money contract contains decimal alias "$.items[0].payload.tax" together with canonical "tax_fils".)"},
        {R"({"items":[{"total":"1","total_fils":1000}]})",
         R"(POS money contract contains decimal alias "$.items[0].total" together with canonical "total_fils".)"},
        {R"({"total_amount":"1","total_fils":1000,"discount":"0","discount_fils":0})",
         R"(POS money contract contains decimal alias "$.discount" together with canonical "discount_fils".)"},
        {R"([{"a":[{}, {"change":"0","change_fils":null}]}])",
         R"(POS money contract contains decimal alias "$[0].a[1].change" together with canonical "change_fils".)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(violationOf(Json::parse(c.body)), QString::fromUtf8(c.message)) << c.body;
    }
    EXPECT_TRUE(violationOf(Json::parse(R"({"amount":"1","items":[{"amount_fils":1}]})")).isEmpty())
        << "twins at different depths are not a pair";
    EXPECT_TRUE(violationOf(Json("text")).isEmpty());
}

TEST(PosMoneyContract, ACanonicalBodyAlwaysPassesTheCheck) {
    const Json body = Json::parse(R"({"paid_amount":"2","paid_amount_fils":2000,
        "payments":[{"amount":"2","amount_fils":2000,"cash_received":"5","cash_received_fils":5000}]})");
    EXPECT_THROW(PosMoneyContract::assertCanonical(body), std::logic_error);
    EXPECT_NO_THROW(PosMoneyContract::assertCanonical(PosMoneyContract::canonicalize(body)));
}
