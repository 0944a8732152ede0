#include "core/api/api_client.h"
#include "support/async_test.h"
#include "test_backoffice.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace tpos;

// The register context of a large generated catalogue is written out in ranges on several threads:
// the reply still holds every member in its order and every product as the store has it, in order.
TEST(BackofficeBootstrap, ALargeCatalogueComesWholeAndInOrder) {
    for (const int generated : {0, 4500}) {
        SCOPED_TRACE(generated);
        TestBackoffice backoffice;
        backoffice.seedDemoStore();
        backoffice.addGeneratedProducts(generated);
        ASSERT_NE(backoffice.listen(0), 0);
        ApiClient::Options options;
        options.baseUrl = backoffice.baseUrl();
        options.timeout = std::chrono::seconds(60);
        ApiClient client(options);
        client.setAuthToken(backoffice.issueToken());

        const ApiEnvelope envelope = await(client.fetchPosBootstrap());
        const Json& data = envelope.data;
        std::vector<std::string> keys;
        for (const auto& [key, value] : data.items())
            keys.push_back(key);
        EXPECT_EQ(keys, (std::vector<std::string>{
                            "user", "permissions", "merchant", "store", "device", "register", "pos_mode",
                            "store_type", "categories", "products", "payment_methods", "taxes", "printers",
                            "offline_settings", "sync_cursor", "theme_tokens", "employees"}));
        ASSERT_EQ(data.at("products").size(), backoffice.state().products.size());
        EXPECT_TRUE(data.at("products") == backoffice.state().products);
        EXPECT_FALSE(data.at("employees").empty());
    }
}
