#include "core/api/api_client.h"
#include "support/async_test.h"
#include "test_backoffice.h"

#include <gtest/gtest.h>

#include <memory>

using namespace tpos;

namespace {

// The demo store, listening, with a signed-in client.
struct SoldStockBackoffice {
    std::unique_ptr<TestBackoffice> backoffice = std::make_unique<TestBackoffice>();
    std::unique_ptr<ApiClient> client;

    explicit SoldStockBackoffice(const char* posMode) {
        backoffice->seedDemoStore();
        backoffice->state().posMode = posMode;
        EXPECT_NE(backoffice->listen(0), 0);
        ApiClient::Options options;
        options.baseUrl = backoffice->baseUrl();
        options.timeout = std::chrono::seconds(30);
        client = std::make_unique<ApiClient>(options);
        client->setAuthToken(backoffice->issueToken());
    }

    // An invoice's change; a refund is its own entity (`entity`, the refund's UUID).
    Json push(const QString& invoice, const char* operation, Json payload, const QString& entity = {}) {
        const QString uuid = entity.isEmpty() ? invoice : entity;
        Json item = Json::object();
        item["uuid"] = QStringLiteral("q-%1-%2").arg(uuid, QString::fromLatin1(operation));
        item["idempotency_key"] =
            QStringLiteral("pos_invoice:%1:%2").arg(uuid, QString::fromLatin1(operation));
        item["entity_type"] = "pos_invoice";
        item["entity_uuid"] = uuid;
        item["operation"] = operation;
        item["payload"] = std::move(payload);
        Json body = Json::object();
        body["items"] = Json::array({item});
        return await(client->pushPosSync(body)).data;
    }

    // The demo figure of a product, or of one of its variants.
    Json serverStock(long long productId, long long variantId = 0) const {
        for (const BackofficeJson& product : backoffice->state().products) {
            if (product.value("id", 0LL) != productId) continue;
            if (variantId == 0) return product.value("stock_quantity", Json(nullptr));
            for (const BackofficeJson& variant : product["variants"])
                if (variant.value("id", 0LL) == variantId)
                    return variant.value("stock_quantity", Json(nullptr));
        }
        return nullptr;
    }

    // The stock figures the next pull brings, in order.
    Json pulledBalances() {
        const Json pulled = await(client->pullPosSync(std::nullopt)).data;
        Json balances = Json::array();
        for (const Json& change : pulled["changes"])
            if (change.value("entity_type", "") == "stock_balance") balances.push_back(change["payload"]);
        return balances;
    }
};

Json pushedSaleLine(long long productId, Json variantId, int quantity) {
    Json line = Json::object();
    line["product_id"] = productId;
    if (!variantId.is_null()) line["product_variant_id"] = variantId;
    line["quantity"] = quantity;
    return line;
}

// Two croissants, a water, and a small coffee (a product the demo store does not count).
Json pushedShopSale() {
    Json payload = Json::object();
    payload["items"] = Json::array(
        {pushedSaleLine(34, nullptr, 2), pushedSaleLine(33, nullptr, 1), pushedSaleLine(31, 311, 1)});
    return payload;
}

} // namespace

// A shop's sale reaching the back-office takes its counted goods off the server's figures, and the
// terminals hear of it on their next pull, so the product grid's stock goes down after a sale; a
// void puts the goods back. Sent again, neither moves stock a second time.
TEST(BackofficeSoldStock, AShopSaleAndItsVoidMoveTheStockTheTerminalsPull) {
    SoldStockBackoffice shop("retail_scanner");
    shop.push(QStringLiteral("inv-1"), "create", pushedShopSale());
    EXPECT_EQ(shop.serverStock(34), 38);
    EXPECT_EQ(shop.serverStock(33), 499);
    EXPECT_EQ(shop.serverStock(31, 311), 20) << "the coffee keeps no count";
    const Json afterSale = shop.pulledBalances();
    ASSERT_EQ(afterSale.size(), 2u) << afterSale.dump();
    EXPECT_EQ(afterSale[0]["product_id"], 34);
    EXPECT_EQ(afterSale[0]["quantity"], 38);
    EXPECT_TRUE(afterSale[0]["product_variant_id"].is_null());
    EXPECT_EQ(afterSale[1]["product_id"], 33);
    EXPECT_EQ(afterSale[1]["quantity"], 499);

    EXPECT_EQ(shop.push(QStringLiteral("inv-1"), "create", pushedShopSale())["results"][0]["duplicate"],
              true);
    EXPECT_EQ(shop.serverStock(34), 38) << "a sale sent again is not sold twice";

    Json voidPayload = Json::object();
    voidPayload["invoice_uuid"] = "inv-1";
    voidPayload["local_offline_uuid"] = "inv-1";
    voidPayload["reason"] = "wrong item";
    shop.push(QStringLiteral("inv-1"), "void", voidPayload);
    shop.push(QStringLiteral("inv-1"), "void", voidPayload);
    EXPECT_EQ(shop.serverStock(34), 40);
    EXPECT_EQ(shop.serverStock(33), 500);
    const Json afterVoid = shop.pulledBalances();
    ASSERT_EQ(afterVoid.size(), 4u) << afterVoid.dump();
    EXPECT_EQ(afterVoid[2]["quantity"], 40);
    EXPECT_EQ(afterVoid[3]["quantity"], 500);
}

// A restaurant keeps no stock: its sales leave the figures and the pull as they were.
TEST(BackofficeSoldStock, ARestaurantSaleMovesNoStock) {
    SoldStockBackoffice restaurant("restaurant_cafe");
    restaurant.push(QStringLiteral("inv-1"), "create", pushedShopSale());
    EXPECT_EQ(restaurant.serverStock(34), 40);
    EXPECT_TRUE(restaurant.pulledBalances().empty());
}

// A refund with restock puts the sale's goods back as a void does, so the server's figures stay
// those of the terminal's ledger: a refund names no lines and its restock returns the whole sale,
// once (a second refund, or the same one sent again, returns nothing more); a refund without
// restock moves no stock.
TEST(BackofficeSoldStock, ARefundWithRestockPutsTheSalesGoodsBackOnce) {
    SoldStockBackoffice shop("retail_scanner");
    const auto refund = [&](const QString& invoice, const char* refundUuid, bool restock) {
        Json payload = Json::object();
        payload["refund_uuid"] = refundUuid;
        payload["invoice_uuid"] = invoice;
        payload["local_offline_uuid"] = invoice;
        payload["amount_fils"] = 500;
        payload["restock"] = restock;
        payload["items"] = Json::array();
        shop.push(invoice, "refund", payload, QString::fromLatin1(refundUuid));
    };
    shop.push(QStringLiteral("inv-1"), "create", pushedShopSale());
    shop.push(QStringLiteral("inv-2"), "create", pushedShopSale());
    ASSERT_EQ(shop.serverStock(34), 36);
    ASSERT_EQ(shop.serverStock(33), 498);

    refund(QStringLiteral("inv-1"), "r-1", false);
    EXPECT_EQ(shop.serverStock(34), 36) << "a refund without restock leaves the shelf";
    refund(QStringLiteral("inv-1"), "r-2", true);
    EXPECT_EQ(shop.serverStock(34), 38);
    EXPECT_EQ(shop.serverStock(33), 499);
    EXPECT_EQ(shop.serverStock(31, 311), 20) << "the coffee keeps no count";
    refund(QStringLiteral("inv-1"), "r-2", true);
    refund(QStringLiteral("inv-1"), "r-3", true);
    EXPECT_EQ(shop.serverStock(34), 38) << "the sale's goods come back once";
    EXPECT_EQ(shop.serverStock(33), 499);
    refund(QStringLiteral("inv-2"), "r-4", true);
    EXPECT_EQ(shop.serverStock(34), 40) << "another sale's refund returns its own goods";
    const Json balances = shop.pulledBalances();
    ASSERT_EQ(balances.size(), 8u) << balances.dump();
    EXPECT_EQ(balances[4]["product_id"], 34);
    EXPECT_EQ(balances[4]["quantity"], 38);
    EXPECT_EQ(balances[6]["quantity"], 40);
}
