#include "features/barcode/data/barcode_lookup_repository.h"

#include "core/errors/app_exception.h"
#include "core/offline/memory_offline_store.h"
#include "features/register/data/pos_bootstrap_repository.h"
#include "features/register/models/pos_bootstrap.h"
#include "support/app_failure.h"
#include "support/async_test.h"
#include "support/backoffice_fixture.h"

#include <gtest/gtest.h>

using namespace tpos;

namespace {

PosProduct row(const char* json) {
    return PosProduct::fromJson(Json::parse(json));
}

// Rows read straight from server records: no row has a selected variant, so a row's active
// variants are searched too.
QList<PosProduct> catalogue() {
    QList<PosProduct> rows;
    rows << row(R"({"id":1,"name":"Tea","barcode":"SHARED","sku":"TEA-1"})");
    rows << row(R"({"id":2,"name":"Cap","barcode":"cap-01","variants":[
        {"id":21,"name":"Red","barcode":"CAP-R","price_fils":900},
        {"id":22,"name":"Old","barcode":"CAP-OLD","is_active":false}]})");
    return rows;
}

} // namespace

TEST(BarcodeLocalLookupTest, MatchingRules) {
    const QList<PosProduct> rows = catalogue();
    struct Case {
        const char* why;
        QString code;
        std::optional<QString> productId;
        std::optional<QString> variantId;
    };
    const Case cases[] = {
        {"a row's SKU", "TEA-1", "1", std::nullopt},
        {"codes are trimmed", "  cap-01 ", "2", std::nullopt},
        {"case counts", "CAP-01", std::nullopt, std::nullopt},
        {"an active variant of a row without a selected variant narrows the row", "CAP-R", "2", "21"},
        {"an inactive variant never matches", "CAP-OLD", std::nullopt, std::nullopt},
        {"blank matches nothing", "   ", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<ProductLookupResult> found = BarcodeLookupRepository::findLocally(rows, c.code);
        EXPECT_EQ(found.has_value(), c.productId.has_value()) << c.why;
        if (!found || !c.productId) continue;
        EXPECT_EQ(found->product.id(), *c.productId) << c.why;
        EXPECT_EQ(found->variant ? std::optional<QString>(found->variant->id) : std::nullopt, c.variantId)
            << c.why;
    }
    const std::optional<ProductLookupResult> narrowed = BarcodeLookupRepository::findLocally(rows, "CAP-R");
    ASSERT_TRUE(narrowed);
    EXPECT_EQ(narrowed->product.priceFils(), 900) << "the narrowed row sells at the variant's price";
    EXPECT_EQ(narrowed->product.barcode(), QStringLiteral("CAP-R"));
}

TEST(BarcodeLocalLookupTest, SelectedVariantsWinWhateverTheOrder) {
    const Json data = Json::parse(R"({"products":[
        {"id":1,"name":"Tea","barcode":"SHARED"},
        {"id":7,"name":"Shirt","barcode":"SH","variants":[
            {"id":71,"name":"S","barcode":"SH-S","price_fils":5000},
            {"id":72,"name":"M","barcode":"SHARED","sku":"SKU-M","price_fils":5100}]}]})");
    const PosBootstrap record = PosBootstrap::fromJson(data);
    QList<PosProduct> rows = record.products;
    for (int pass = 0; pass < 2; ++pass) {
        const std::optional<ProductLookupResult> found = BarcodeLookupRepository::findLocally(rows, "SHARED");
        ASSERT_TRUE(found && found->variant) << "pass " << pass;
        EXPECT_EQ(found->variant->id, "72") << "a selected variant's code beats another row's own barcode";
        EXPECT_EQ(found->product.selectedVariantId(), QStringLiteral("72"));
        std::reverse(rows.begin(), rows.end());
    }
    // A row with a selected variant counts only its own codes and that variant's, never its
    // product's other variants.
    rows = {row(R"({"id":7,"name":"Shirt","barcode":"SH","selected_variant_id":"71","variants":[
            {"id":71,"name":"S","barcode":"SH-S"},{"id":72,"name":"M","barcode":"SH-M"}]})")};
    EXPECT_FALSE(BarcodeLookupRepository::findLocally(rows, "SH-M"));
    const std::optional<ProductLookupResult> byRowCode = BarcodeLookupRepository::findLocally(rows, "SH");
    ASSERT_TRUE(byRowCode && byRowCode->variant);
    EXPECT_EQ(byRowCode->variant->id, "71")
        << "the row's own barcode gives the row with its selected variant";
}

// The repository over the demo store's server on loopback, with the local catalogue and the
// connectivity answer set by the test.
class BarcodeLookupTest : public BackofficeFixture {
protected:
    void SetUp() override {
        BackofficeFixture::SetUp();
        api = signedInDemoClient();
        repository = std::make_unique<BarcodeLookupRepository>(
            [this]() -> QCoro::Task<QList<PosProduct>> { co_return local; },
            [this]() -> QCoro::Task<bool> { co_return online; },
            [api = api](QString code) { return lookupProductOnServer(api, std::move(code)); });
    }
    std::optional<ProductLookupResult> find(const QString& code) {
        return await(repository->findByBarcode(code));
    }
    int serverLookups() const {
        int count = 0;
        for (const BackofficeRequest& request : backoffice->requests())
            count += request.rawPath.startsWith("/api/pos/products/barcode/");
        return count;
    }

    std::shared_ptr<ApiClient> api;
    std::unique_ptr<BarcodeLookupRepository> repository;
    QList<PosProduct> local;
    bool online = true;
};

TEST_F(BarcodeLookupTest, ServerIsAskedOnlyWhenOnlineAndNothingMatchesLocally) {
    local << row(R"({"id":32,"name":"Karak Tea","barcode":"6281000000027"})");
    EXPECT_TRUE(find(QStringLiteral("6281000000027")));
    EXPECT_EQ(serverLookups(), 0) << "found locally";

    online = false;
    EXPECT_FALSE(find(QStringLiteral("6281000000034")));
    EXPECT_EQ(serverLookups(), 0) << "offline: no request";

    online = true;
    const std::optional<ProductLookupResult> water = find(QStringLiteral(" 6281000000034 "));
    ASSERT_TRUE(water);
    EXPECT_EQ(water->product.id(), "33");
    EXPECT_EQ(backoffice->lastRequest().rawPath, "/api/pos/products/barcode/6281000000034") << "sent trimmed";

    // The demo server answers a variant's code with the whole product: the variant is picked out.
    const std::optional<ProductLookupResult> medium = find(QStringLiteral("6281000000324"));
    ASSERT_TRUE(medium && medium->variant);
    EXPECT_EQ(medium->variant->id, "312");
    EXPECT_EQ(medium->product.priceFils(), 1000);

    const AppException missing = failureOf(repository->findByBarcode(QStringLiteral("0000"))).value();
    EXPECT_EQ(missing.statusCode(), 404) << "a server miss is the server's error, passed on";
}

TEST_F(BarcodeLookupTest, ReplyShapes) {
    struct Case {
        const char* why;
        const char* data;
        bool found;
    };
    const Case cases[] = {
        {"wrapped in \"product\"", R"({"product":{"id":5,"name":"Pen"}})", true},
        {"the data is the product", R"({"id":5,"name":"Pen"})", true},
        {"empty data", R"({})", false},
    };
    for (const Case& c : cases) {
        backoffice->script("GET", QStringLiteral("/api/pos/products/barcode/P1"),
                           TestBackoffice::ok(BackofficeJson::parse(c.data)));
        const std::optional<ProductLookupResult> found = find(QStringLiteral("P1"));
        EXPECT_EQ(found.has_value(), c.found) << c.why;
        if (found) EXPECT_EQ(found->product.id(), "5") << c.why;
    }
}

TEST_F(BarcodeLookupTest, CodesStayOneEncodedPathSegment) {
    struct Case {
        QString code;
        QByteArray rawPath;
    };
    const Case cases[] = {
        {"A/B", "/api/pos/products/barcode/A%2FB"},
        {"../bootstrap", "/api/pos/products/barcode/..%2Fbootstrap"},
        {"50%", "/api/pos/products/barcode/50%25"},
        {"a b", "/api/pos/products/barcode/a%20b"},
        {"x?y#z", "/api/pos/products/barcode/x%3Fy%23z"},
        {"a.b", "/api/pos/products/barcode/a.b"},
    };
    for (const Case& c : cases) {
        failureOf(repository->findByBarcode(c.code)); // unknown to the demo store: a 404
        EXPECT_EQ(backoffice->lastRequest().rawPath, c.rawPath) << c.code.toStdString();
        EXPECT_EQ(backoffice->lastRequest().segments().value(4), c.code) << "decodes back to the code";
    }
    // A code of dots would be dropped by URL normalisation and reach another endpoint.
    const int before = serverLookups();
    for (const QString& code : {QStringLiteral(".."), QStringLiteral(".")}) {
        const std::optional<AppException> refused = failureOf(repository->findByBarcode(code));
        ASSERT_TRUE(refused) << code.toStdString();
        EXPECT_EQ(refused->type(), AppExceptionType::validation);
    }
    EXPECT_FALSE(find(QStringLiteral("   "))) << "nothing scanned";
    EXPECT_EQ(serverLookups(), before);
}

TEST(BarcodeStoredCatalogueTest, RowsOfTheStoredCopyWhateverItsOfflineChecks) {
    auto store = std::make_shared<MemoryOfflineStore>();
    EXPECT_TRUE(await(storedCatalogueRows(store)).isEmpty()) << "nothing stored";

    // A copy that may not sell offline (and has no saving time) is still a catalogue to scan against.
    const Json copy = Json::parse(R"({"offline_settings":{"allow_offline_sales":false},
        "products":[{"id":5,"name":"Pen","barcode":"P5"}]})");
    await(store->put(PosBootstrapRepository::collection, PosBootstrapRepository::activeKey, copy));
    const QList<PosProduct> rows = await(storedCatalogueRows(store));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_TRUE(BarcodeLookupRepository::findLocally(rows, QStringLiteral("P5")));
    EXPECT_TRUE(await(store->getMetadata(QStringLiteral("pos_device_code"))).is_null())
        << "reading writes nothing";

    await(store->put(PosBootstrapRepository::collection, PosBootstrapRepository::activeKey,
                     Json::parse(R"({"products":"broken"})")));
    EXPECT_TRUE(await(storedCatalogueRows(store)).isEmpty()) << "an unreadable copy gives no rows";
}
