#include "features/inventory/models/inventory_adjustment.h"

#include "core/offline/offline_store.h"

#include <gtest/gtest.h>

using namespace tpos;

TEST(InventoryAdjustmentTest, WrittenFormReadsBackTheSame) {
    InventoryAdjustment adjustment;
    adjustment.id = "a-1";
    adjustment.productId = "35";
    adjustment.productVariantId = "351";
    adjustment.productName = "مناقيش زعتر";
    adjustment.type = InventoryAdjustment::stockCount;
    adjustment.quantityAdjusted = -1.5;
    adjustment.countedQuantity = 3.5;
    adjustment.unitCostFils = 450;
    adjustment.notes = "shelf 2";
    adjustment.createdAt = UtcTime::parse("2026-12-14T10:00:00.123456Z").value();
    const Json written = adjustment.toJson();
    std::vector<std::string> keys;
    for (const auto& item : written.items())
        keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "product_id", "product_variant_id", "product_name",
                                              "type", "quantity_adjusted", "counted_quantity",
                                              "unit_cost_fils", "notes", "created_at"}));
    EXPECT_EQ(InventoryAdjustment::fromJson(written), adjustment);
}

TEST(InventoryAdjustmentTest, ReadingTakesTextLooselyButRequiresTheWrittenTypes) {
    const Json minimal = Json::parse(R"({"created_at":"2026-12-14T10:00:00Z"})");
    const InventoryAdjustment defaults = InventoryAdjustment::fromJson(minimal);
    EXPECT_EQ(defaults.type, "adjustment");
    EXPECT_EQ(defaults.quantityAdjusted, 0);
    EXPECT_FALSE(defaults.countedQuantity);
    EXPECT_FALSE(defaults.notes);
    EXPECT_EQ(
        InventoryAdjustment::fromJson(Json::parse(R"({"product_id":35,"created_at":"2026-12-14T10:00:00Z"})"))
            .productId,
        "35")
        << "a numeric id is read in its text form";

    struct Case {
        const char* why;
        const char* json;
    };
    const Case broken[] = {
        {"quantity as text", R"({"quantity_adjusted":"2","created_at":"2026-12-14T10:00:00Z"})"},
        {"counted quantity as text", R"({"counted_quantity":"4","created_at":"2026-12-14T10:00:00Z"})"},
        {"unit cost with decimals", R"({"unit_cost_fils":4.5,"created_at":"2026-12-14T10:00:00Z"})"},
        {"no time", R"({"id":"x"})"},
        {"time that is no time", R"({"created_at":"yesterday"})"},
        {"not an object", R"([1,2])"},
    };
    for (const Case& c : broken) {
        EXPECT_THROW(InventoryAdjustment::fromJson(Json::parse(c.json)), OfflineStoreFormatError) << c.why;
    }
}
