#include "core/offline/memory_offline_store.h"
#include "support/async_test.h"

#include <gtest/gtest.h>

using namespace tpos;

TEST(MemoryOfflineStore, GetPutRemoveAndInsertionOrder) {
    MemoryOfflineStore store;
    EXPECT_FALSE(await(store.get("invoices", "x")).has_value());
    EXPECT_TRUE(await(store.getAll("nothing")).empty());

    await(store.put("invoices", "9", Json{{"n", 9}}));
    await(store.put("invoices", "10", Json{{"n", 10}}));
    await(store.put("invoices", "9", Json{{"n", 99}}));
    const auto entries = await(store.getAllEntries("invoices"));
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].key, QStringLiteral("9")) << "a replaced key keeps its first position";
    EXPECT_EQ(entries[0].value.at("n"), 99);

    await(store.remove("invoices", "9"));
    await(store.remove("invoices", "never"));
    EXPECT_EQ(await(store.getAll("invoices")).size(), 1u);
}

TEST(MemoryOfflineStore, RecordsAreCopiedInAndOut) {
    MemoryOfflineStore store;
    Json record{{"a", 1}};
    await(store.put("c", "k::with::colons", record));
    record["a"] = 2;
    auto read = await(store.get("c", "k::with::colons"));
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->at("a"), 1);
    (*read)["a"] = 3;
    EXPECT_EQ(await(store.get("c", "k::with::colons"))->at("a"), 1);
}

TEST(MemoryOfflineStore, MetadataAndClearAll) {
    MemoryOfflineStore store;
    await(store.setMetadata("local_schema_version", 4));
    await(store.setMetadata("sync_cursor", nullptr));
    EXPECT_EQ(await(metadataInteger(store, "local_schema_version")), 4);
    EXPECT_FALSE(await(metadataText(store, "sync_cursor")).has_value());
    EXPECT_THROW(await(metadataText(store, "local_schema_version")), std::runtime_error) << "type error";
    await(store.put("invoices", "a", Json::object()));
    await(store.clearAll());
    EXPECT_TRUE(await(store.getMetadata("local_schema_version")).is_null());
    EXPECT_TRUE(await(store.getAll("invoices")).empty());
}
