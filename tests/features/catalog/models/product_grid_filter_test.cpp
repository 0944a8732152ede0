#include "features/catalog/models/product_grid_filter.h"

#include <gtest/gtest.h>

using namespace tpos;

namespace {

PosProduct gridRow(const char* id, const char* name, Json category = nullptr, const char* barcode = nullptr) {
    Json json = Json::object();
    json["id"] = id;
    json["name"] = name;
    json["price_fils"] = 1000;
    json["category_id"] = std::move(category);
    if (barcode) json["barcode"] = barcode;
    return PosProduct::fromJson(json);
}

PosCategory gridCategory(const char* id) {
    return PosCategory::fromJson(Json::object({{"id", id}, {"name", id}}));
}

QStringList idsOf(const ProductGridFilter& filter, const std::vector<int>& rows) {
    QStringList ids;
    for (const int row : rows)
        ids << filter.products()[row].id();
    return ids;
}

} // namespace

TEST(ProductGridFilter, ColumnsFollowTheWidth) {
    const std::pair<double, int> cases[] = {{100, 2}, {279, 2}, {280, 2}, {420, 3},
                                            {700, 5}, {979, 6}, {980, 7}, {1600, 7}};
    for (const auto& [width, columns] : cases)
        EXPECT_EQ(ProductGridFilter::columnsFor(width), columns) << width;
}

TEST(ProductGridFilter, CategoriesInListOrderThenIds) {
    const ProductGridFilter filter({gridRow("10", "Ten", "b"), gridRow("9", "Nine", "b"),
                                    gridRow("A2", "A2", "a"), gridRow("10", "Ten again", "a"),
                                    gridRow("3", "Loose", "gone"), gridRow("1", "No category")},
                                   {gridCategory("b"), gridCategory("a")});
    EXPECT_EQ(idsOf(filter, filter.shown(std::nullopt, {})), (QStringList{"9", "10", "10", "A2", "1", "3"}))
        << "9 before 10 as numbers; 10 before A2 as texts; unknown categories last";
    EXPECT_EQ(idsOf(filter, filter.shown(QStringLiteral("a"), {})), (QStringList{"10", "A2"}));
    EXPECT_TRUE(filter.shown(QStringLiteral("none"), {}).empty());
}

TEST(ProductGridFilter, SearchTrimsIgnoresCaseAndDigitForms) {
    const ProductGridFilter filter({gridRow("1", "MILK 1L", "a"), gridRow("2", "Bread", "a", "6281007"),
                                    gridRow("3", "ماء ٥٠٠ مل", "b")},
                                   {gridCategory("a"), gridCategory("b")});
    EXPECT_EQ(idsOf(filter, filter.shown(std::nullopt, QStringLiteral("  Milk "))), QStringList{"1"});
    EXPECT_EQ(idsOf(filter, filter.shown(std::nullopt, QStringLiteral("٦٢٨١"))), QStringList{"2"})
        << "Arabic-Indic digits find a Latin barcode";
    EXPECT_EQ(idsOf(filter, filter.shown(std::nullopt, QStringLiteral("500"))), QStringList{"3"})
        << "Latin digits find a name written with Arabic-Indic digits";
    EXPECT_EQ(idsOf(filter, filter.shown(std::nullopt, QStringLiteral("۶۲۸"))), QStringList{"2"})
        << "the Persian digit forms too";
    EXPECT_EQ(filter.shown(QStringLiteral("b"), QStringLiteral("milk")).size(), 0u);
    EXPECT_EQ(filter.shown(QStringLiteral("a"), QStringLiteral("   ")).size(), 2u)
        << "a blank search shows all";
}
