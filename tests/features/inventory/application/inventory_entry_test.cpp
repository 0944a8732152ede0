#include "features/inventory/application/inventory_entry.h"

#include <gtest/gtest.h>

using namespace tpos;
using InventoryEntry::QuantityProblem;

TEST(InventoryEntryTest, TypedQuantitiesKeepTheirNumberAndAreChecked) {
    struct Case {
        const char* typed;
        const char* kept;
        std::optional<double> read;
    };
    for (const Case& c : {Case{"-12.5kg", "-12.5", -12.5}, Case{"a1", "", std::nullopt}, Case{"1.", "1.", 1.0},
                          Case{"-", "-", std::nullopt}, Case{".", ".", std::nullopt}, Case{"7", "7", 7.0},
                          Case{"1.2.3", "1.2", 1.2}, Case{".5", ".5", 0.5}}) {
        EXPECT_EQ(InventoryEntry::keepNumberPrefix(QString::fromLatin1(c.typed)), QString::fromLatin1(c.kept)) << c.typed;
        EXPECT_EQ(InventoryEntry::readQuantity(QString::fromLatin1(c.kept)), c.read) << c.typed;
    }
    const QString count = InventoryAdjustment::stockCount;
    EXPECT_EQ(InventoryEntry::check(count, " "), QuantityProblem::empty);
    EXPECT_EQ(InventoryEntry::check(count, "-"), QuantityProblem::invalid);
    EXPECT_EQ(InventoryEntry::check(count, "."), QuantityProblem::invalid);
    EXPECT_EQ(InventoryEntry::check(count, "-1"), QuantityProblem::negativeCount);
    EXPECT_EQ(InventoryEntry::check(InventoryAdjustment::adjustment, "-1"), QuantityProblem::none);
    EXPECT_EQ(InventoryEntry::check(count, "1."), QuantityProblem::none);
}

TEST(InventoryEntryTest, TheDifferenceFollowsTheType) {
    struct Case {
        const char* why;
        QString type;
        const char* typed;
        std::optional<std::int64_t> stock;
        double difference;
    };
    const Case cases[] = {
        {"count 10 -> 7", InventoryAdjustment::stockCount, "7", 10, -3},
        {"count equal to the stock", InventoryAdjustment::stockCount, "10", 10, 0},
        {"no stock figure counts as 0", InventoryAdjustment::stockCount, "4", std::nullopt, 4},
        {"empty count reads as minus the stock", InventoryAdjustment::stockCount, "", 6, -6},
        {"waste 5", InventoryAdjustment::waste, "5", 10, -5},
        {"waste -5", InventoryAdjustment::waste, "-5", 10, -5},
        {"adjustment -2", InventoryAdjustment::adjustment, "-2", 10, -2},
        {"adjustment 2", InventoryAdjustment::adjustment, "2", 10, 2},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(InventoryEntry::difference(c.type, QString::fromLatin1(c.typed), c.stock), c.difference)
            << c.why;
}

// A variant entry names its variant, so the count changes that variant alone.
TEST(InventoryEntryTest, AVariantEntryBecomesASubmissionNamingTheVariant) {
    const PosProduct product = PosProduct::fromJson(Json::parse(R"({"id":37,"name":"Tea","price_fils":500,
        "track_inventory":true,"stock_quantity":13,"variants":[
        {"id":371,"name":"Small","price_fils":400,"stock_quantity":10,"is_active":true},
        {"id":372,"name":"Large","price_fils":700,"stock_quantity":3,"is_active":true}]})"));
    const PosProduct small = product.forVariant(product.activeVariants().at(0));
    const InventorySubmission entry = InventoryEntry::submission(small, InventoryAdjustment::stockCount, "7", "  ");
    EXPECT_EQ(entry.productId, "37");
    EXPECT_EQ(entry.productVariantId, QStringLiteral("371"));
    EXPECT_EQ(entry.productName, "Tea - Small");
    EXPECT_DOUBLE_EQ(entry.quantity, -3);
    EXPECT_EQ(entry.countedQuantity, 7.0);
    EXPECT_FALSE(entry.notes);
    EXPECT_EQ(entry.unitCostFils, 400);
    EXPECT_EQ(entry.recordedStock, 10) << "the figure the change was worked out from";

    const InventorySubmission plain = InventoryEntry::submission(product, InventoryAdjustment::waste, "2", " shelf ");
    EXPECT_FALSE(plain.productVariantId);
    EXPECT_FALSE(plain.countedQuantity);
    EXPECT_EQ(plain.notes, QStringLiteral("shelf"));
}
