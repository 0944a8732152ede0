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
    for (const Case& c : {Case{"-12.5kg", "-12.5", -12.5}, Case{"a1", "", std::nullopt},
                          Case{"1.", "1.", 1.0}, Case{"-", "-", std::nullopt}, Case{".", ".", std::nullopt},
                          Case{"7", "7", 7.0}, Case{"1.2.3", "1.2", 1.2}, Case{".5", ".5", 0.5}}) {
        EXPECT_EQ(InventoryEntry::keepNumberPrefix(QString::fromLatin1(c.typed)), QString::fromLatin1(c.kept))
            << c.typed;
        EXPECT_EQ(InventoryEntry::readQuantity(QString::fromLatin1(c.kept)), c.read) << c.typed;
    }
    const QString count = InventoryAdjustment::stockCount;
    EXPECT_EQ(InventoryEntry::check(count, " "), QuantityProblem::empty);
    EXPECT_EQ(InventoryEntry::check(count, "-"), QuantityProblem::invalid);
    EXPECT_EQ(InventoryEntry::check(count, "."), QuantityProblem::invalid);
    EXPECT_EQ(InventoryEntry::check(count, "-1"), QuantityProblem::negativeCount);
    EXPECT_EQ(InventoryEntry::check(InventoryAdjustment::adjustment, "-1"), QuantityProblem::none);
    EXPECT_EQ(InventoryEntry::check(count, "1."), QuantityProblem::none);
    // Stock is kept in whole units, whatever the type: a fraction is refused before anything is sent.
    const QString adjustment = InventoryAdjustment::adjustment;
    EXPECT_EQ(InventoryEntry::check(adjustment, "2.5"), QuantityProblem::fraction);
    EXPECT_EQ(InventoryEntry::check(adjustment, "-2.50"), QuantityProblem::fraction);
    EXPECT_EQ(InventoryEntry::check(InventoryAdjustment::waste, ".5"), QuantityProblem::fraction);
    EXPECT_EQ(InventoryEntry::check(count, "7.5"), QuantityProblem::fraction);
    EXPECT_EQ(InventoryEntry::check(count, "-1.5"), QuantityProblem::negativeCount)
        << "the sign is the first fault";
    EXPECT_EQ(InventoryEntry::check(adjustment, "3.00"), QuantityProblem::none)
        << "a whole number with zeros";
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
        {"waste 5", InventoryAdjustment::waste, "5", 10, -5},
        {"waste -5", InventoryAdjustment::waste, "-5", 10, -5},
        {"adjustment -2", InventoryAdjustment::adjustment, "-2", 10, -2},
        {"adjustment 2", InventoryAdjustment::adjustment, "2", 10, 2},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(
            InventoryEntry::difference(c.type, QString::fromLatin1(c.typed), c.stock).value_or(-999),
            c.difference)
            << c.why;
    // Until a quantity reads as one there is no difference to show, whatever the type.
    for (const QString& type :
         {InventoryAdjustment::stockCount, InventoryAdjustment::adjustment, InventoryAdjustment::waste}) {
        for (const char* typed : {"", " ", "-", ".", "-."})
            EXPECT_FALSE(InventoryEntry::difference(type, QString::fromLatin1(typed), 20).has_value())
                << typed;
    }
}

// Digits typed on an Arabic keyboard are digits, and its decimal separator a decimal point: the
// field keeps them as the number they are, never erases them, and they read as that number.
TEST(InventoryEntryTest, ArabicIndicDigitsAreReadAsDigits) {
    struct Case {
        const char* typed;
        const char* kept;
        std::optional<double> read; // of the typed text itself
    };
    const Case cases[] = {
        {"٧", "7", 7.0},    {"٧٫٥", "7.5", 7.5},           // the Arabic decimal separator
        {"۱۲", "12", 12.0},                                // Extended Arabic-Indic
        {"-٣", "-3", -3.0}, {"١٢ كغ", "12", std::nullopt}, // the unit typed after it goes from the field
        {"1٫", "1.", 1.0},  {"१२", "", std::nullopt},      // digits of a script the terminal does not read
    };
    for (const Case& c : cases) {
        const QString typed = QString::fromUtf8(c.typed);
        EXPECT_EQ(InventoryEntry::keepNumberPrefix(typed), QString::fromLatin1(c.kept)) << c.typed;
        EXPECT_EQ(InventoryEntry::readQuantity(typed), c.read) << c.typed;
    }
    EXPECT_DOUBLE_EQ(
        InventoryEntry::difference(InventoryAdjustment::stockCount, QStringLiteral("٧"), 10).value_or(0), -3);
}

// A variant entry names its variant, so the count changes that variant alone.
TEST(InventoryEntryTest, AVariantEntryBecomesASubmissionNamingTheVariant) {
    const PosProduct product = PosProduct::fromJson(Json::parse(R"({"id":37,"name":"Tea","price_fils":500,
        "track_inventory":true,"stock_quantity":13,"variants":[
        {"id":371,"name":"Small","price_fils":400,"stock_quantity":10,"is_active":true},
        {"id":372,"name":"Large","price_fils":700,"stock_quantity":3,"is_active":true}]})"));
    const PosProduct small = product.forVariant(product.activeVariants().at(0));
    // The page shows the ledger's 12 for the entry (the catalogue still says 10): the count of 7 is
    // measured against what it shows.
    const InventorySubmission entry =
        InventoryEntry::submission(small, 12, InventoryAdjustment::stockCount, "7", "  ");
    EXPECT_EQ(entry.productId, "37");
    EXPECT_EQ(entry.productVariantId, QStringLiteral("371"));
    EXPECT_EQ(entry.productName, "Tea - Small");
    EXPECT_DOUBLE_EQ(entry.quantity, -5);
    EXPECT_EQ(entry.countedQuantity, 7.0);
    EXPECT_FALSE(entry.notes);
    EXPECT_EQ(entry.unitCostFils, 400);
    EXPECT_EQ(entry.recordedStock, 12) << "the figure the change was worked out from";

    const InventorySubmission plain =
        InventoryEntry::submission(product, 13, InventoryAdjustment::waste, "2", " shelf ");
    EXPECT_FALSE(plain.productVariantId);
    EXPECT_FALSE(plain.countedQuantity);
    EXPECT_EQ(plain.notes, QStringLiteral("shelf"));
}

// A whole barcode, as a scanner reads it, lists the entry it belongs to alone; anything else is a
// search over names and codes that lists every entry of a product whose codes match.
TEST(InventoryEntryTest, AFullBarcodeListsItsOwnVariantAlone) {
    const PosProduct product = PosProduct::fromJson(Json::parse(R"({"id":37,"name":"Tea","price_fils":500,
        "sku":"SKU-37","barcode":"6281000000370","track_inventory":true,"variants":[
        {"id":371,"name":"Small","price_fils":400,"barcode":"628100000371","sku":"SKU-V371","is_active":true},
        {"id":372,"name":"Large","price_fils":700,"barcode":"628100000372","is_active":true}]})"));
    const PosProduct other = PosProduct::fromJson(Json::parse(R"({"id":38,"name":"Coffee","price_fils":900,
        "barcode":"628100000380"})"));
    const QList<PosProduct> items{product.forVariant(product.activeVariants().at(0)),
                                  product.forVariant(product.activeVariants().at(1)), other};
    const auto found = [&](const char* typed) {
        QStringList names;
        for (const PosProduct& item : InventoryEntry::search(items, QString::fromUtf8(typed)))
            names << item.name();
        return names;
    };
    EXPECT_EQ(found("628100000371"), (QStringList{"Tea - Small"})) << "its own variant alone";
    EXPECT_EQ(found(" 628100000372 "), (QStringList{"Tea - Large"})) << "blanks around a scan";
    EXPECT_EQ(found("٦٢٨١٠٠٠٠٠٣٧١"), (QStringList{"Tea - Small"})) << "typed in Arabic-Indic digits";
    EXPECT_EQ(found("62810000037"), (QStringList{"Tea - Small", "Tea - Large"}))
        << "part of a barcode searches";
    EXPECT_EQ(found("tea"), (QStringList{"Tea - Small", "Tea - Large"}));
    EXPECT_EQ(found("628100000380"), (QStringList{"Coffee"}));
    EXPECT_TRUE(found("  ").isEmpty());
}
