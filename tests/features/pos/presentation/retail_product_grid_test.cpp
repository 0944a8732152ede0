#include "features/pos/presentation/retail_product_grid.h"

#include <gtest/gtest.h>

using namespace tpos;

// The grid's tiles leave the price line out by the name they show: a product named with its price
// in Arabic only keeps its price line in English.
TEST(RetailProductModelPrice, ThePriceLineFollowsTheNameShown) {
    const auto product = [](const char* id, const char* ar, const char* en) {
        return PosProduct::fromJson(
            Json::object({{"id", id}, {"name", en}, {"name_ar", ar}, {"name_en", en}, {"price_fils", 250}}));
    };
    RetailProductModel model;
    model.setColumns(1);
    model.setCatalogue({product("1", "ماء ٠٫٢٥٠", "Water"), product("2", "ماء", "Water 10.250")}, {});
    const auto priceLines = [&model](const char* locale) {
        model.setTexts(QLocale(QString::fromLatin1(locale)), QString(), QString());
        QList<bool> shown;
        for (int row = 0; row < model.rowCount(); ++row)
            shown << model.index(row, 0).data(RetailProductModel::showsPriceRole).toBool();
        return shown;
    };
    EXPECT_EQ(priceLines("ar"), (QList<bool>{false, true}));
    EXPECT_EQ(priceLines("en"), (QList<bool>{true, true}));
}
