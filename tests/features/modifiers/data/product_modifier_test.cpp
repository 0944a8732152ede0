#include "core/api/api_client.h"
#include "core/offline/memory_offline_store.h"
#include "features/modifiers/data/product_modifier_repository.h"
#include "support/async_test.h"
#include "support/backoffice_fixture.h"

#include <gtest/gtest.h>

using namespace tpos;

TEST(ProductModifierGroup, ReadsGroupsAndChoices) {
    struct Case {
        const char* json;
        const char* key;
        std::int64_t min;
        std::int64_t max;
        bool required;
        const char* why;
    };
    const Case cases[] = {
        {R"({"id":7,"options":[{"id":"a"}]})", "option:7", 0, 1, false,
         "an options list makes an option group"},
        {R"({"id":7,"modifiers":[{"id":"a"},{"id":"b"},{"id":"c"}]})", "modifier:7", 0, 3, false,
         "no maximum: the number of options kept"},
        {R"({"source_id":"s","group_type":"  Size ","items":[{"id":"a"}],"max_select":0})", "size:s", 0, 1,
         false, "type trimmed and lower-cased; a maximum below 1 is 1"},
        {R"({"uuid":"u","modifiers":[{"id":"a"}],"min_select":2})", "modifier:u", 2, 1, true,
         "a minimum makes it required"},
        {R"({"id":1,"modifiers":[{"id":"a"}],"min_select":2,"is_required":false})", "modifier:1", 2, 1, false,
         "an explicit false wins; the minimum stays"},
        {R"({"id":1,"modifiers":[{"id":"a"}],"min_select":-3})", "modifier:1", 0, 1, false,
         "negative minimum is 0"},
    };
    for (const auto& c : cases) {
        const auto group = ProductModifierGroup::fromJson(Json::parse(c.json));
        EXPECT_EQ(group.key, QString::fromUtf8(c.key)) << c.why;
        EXPECT_EQ(group.minSelections, c.min) << c.why;
        EXPECT_EQ(group.maxSelections, c.max) << c.why;
        EXPECT_EQ(group.isRequired, c.required) << c.why;
    }

    const auto group = ProductModifierGroup::fromJson(Json::parse(R"({"id":1,"name":"null","name_en":"Extras",
        "modifiers":[{"id":"b","price":"0.250","sort_order":2,"name":"NULL"},
                     {"id":"a","price_delta_fils":100,"sort_order":1,"name_ar":"جبن"},
                     {"id":"c","is_available":"no"},{"id":"","name":"no id"},{"uuid":"d"}]})"));
    ASSERT_EQ(group.options.size(), 3u) << "unavailable choices and choices without an id are left out";
    EXPECT_EQ(group.options[0].id, QStringLiteral("d")) << "sorted by sort order (missing is 0)";
    EXPECT_EQ(group.options[1].priceFils, 100);
    EXPECT_EQ(group.options[2].priceFils, 250) << "dinar text read as fils";
    EXPECT_EQ(group.options[2].name, QStringLiteral("NULL")) << "only the lower-case word null is missing";
    EXPECT_EQ(group.name, QStringLiteral("Extras"));
    EXPECT_EQ(group.options[1].displayName("en"), QStringLiteral("جبن")) << "falls back to the Arabic name";
    EXPECT_EQ(group.options[0].groupKey, QStringLiteral("modifier:1"));
}

TEST(ProductModifierGroup, InactiveGroupsAreNeverOffered) {
    const Json groups = Json::parse(R"([
        {"id":1,"modifiers":[{"id":"a"}],"is_active":"disabled"},
        {"id":2,"modifiers":[{"id":"a"}],"active":0},
        {"id":3,"modifiers":[{"id":"a"}],"is_active":"yes","sort_order":5},
        {"id":4,"modifiers":[{"id":"a"}]},
        {"id":5,"modifiers":[]}])");
    const auto offered = ProductModifierGroup::groupsFrom(groups);
    ASSERT_EQ(offered.size(), 2u);
    EXPECT_EQ(offered[0].key, QStringLiteral("modifier:4"));
    EXPECT_EQ(offered[1].key, QStringLiteral("modifier:3"));
}

namespace {
class ProductModifierRepositoryTest : public BackofficeFixture {
protected:
    void SetUp() override {
        BackofficeFixture::SetUp();
        api = std::shared_ptr<ApiClient>(makeClient(backoffice->baseUrl()).release());
        api->setAuthToken(backoffice->issueToken());
        store = std::make_shared<MemoryOfflineStore>();
    }
    std::shared_ptr<ApiClient> api;
    std::shared_ptr<MemoryOfflineStore> store;
};
} // namespace

TEST_F(ProductModifierRepositoryTest, CachedGroupsAnswerWithoutTheServer) {
    Json entry = Json::object();
    entry["product_id"] = "p1";
    entry["groups"] = Json::array();
    await(store->put("product_modifiers", "p1", entry));
    ProductModifierRepository repository(store, api);
    backoffice->clearRequests();
    EXPECT_TRUE(await(repository.groupsForProduct("p1")).empty());
    EXPECT_TRUE(backoffice->requests().isEmpty()) << "an empty cached list is an answer";
}

TEST_F(ProductModifierRepositoryTest, AMissFetchesTheContextAndCachesActiveGroups) {
    backoffice->seedDemoStore();
    auto& products = backoffice->state().products;
    ASSERT_FALSE(products.empty());
    const std::string id =
        products[0]["id"].is_string() ? products[0]["id"].get<std::string>() : products[0]["id"].dump();
    products[0]["modifier_groups"] = BackofficeJson::parse(R"([
        {"id":10,"name_ar":"إضافات","modifiers":[{"id":"m1","price_fils":150}]},
        {"id":11,"is_active":false,"modifiers":[{"id":"m2"}]}])");
    ProductModifierRepository repository(store, api);
    const auto groups = await(repository.groupsForProduct(QString::fromStdString(id)));
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].options[0].priceFils, 150);
    const auto cached = await(store->get("product_modifiers", QString::fromStdString(id)));
    ASSERT_TRUE(cached.has_value());
    EXPECT_EQ(cached->at("groups").size(), 1u) << "only active groups are cached on a miss";
}

TEST_F(ProductModifierRepositoryTest, OfflineMissGivesNoGroups) {
    std::shared_ptr<ApiClient> offline(makeClient(closedPortUrl()).release());
    ProductModifierRepository repository(store, offline);
    EXPECT_TRUE(await(repository.groupsForProduct("anything")).empty());
}

TEST_F(ProductModifierRepositoryTest, TheProviderServesOneRepositoryOverTheProcessStore) {
    ProviderContainer container;
    container.overrideWith(offlineStoreProvider, std::static_pointer_cast<OfflineStore>(store));
    container.overrideWith(apiClientProvider, api);
    Json entry = Json::object();
    entry["product_id"] = "p1";
    entry["groups"] = Json::parse(R"([{"id":10,"name":"Size","modifiers":[{"id":"m1","name":"Large"}]}])");
    await(store->put("product_modifiers", "p1", entry));
    auto repository = container.read(productModifierRepositoryProvider);
    EXPECT_EQ(repository, container.read(productModifierRepositoryProvider));
    EXPECT_EQ(await(repository->groupsForProduct("p1")).size(), 1u);
}
