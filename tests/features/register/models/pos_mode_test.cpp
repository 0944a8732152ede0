#include "features/register/models/pos_mode.h"

#include "support/qt_print.h"

#include <gtest/gtest.h>

using namespace tpos;

TEST(PosMode, AliasesFromTheWire) {
    struct Case {
        Json value;
        PosMode mode;
    };
    const Case cases[] = {
        {"Restaurant-Cafe", PosMode::restaurantCafe},
        {"cafe", PosMode::restaurantCafe},
        {"COFFEE_SHOP", PosMode::restaurantCafe},
        {" food-service ", PosMode::restaurantCafe},
        {"restaurantCafe", PosMode::restaurantCafe},
        {"Retail", PosMode::retailScanner},
        {"supermarket", PosMode::retailScanner},
        {"pos-retail", PosMode::retailScanner},
        {"retailScanner", PosMode::retailScanner},
        {"hybrid", PosMode::hybrid},
        {"", PosMode::hybrid},
        {nullptr, PosMode::hybrid},
        {"kiosk", PosMode::hybrid},
        {5, PosMode::hybrid},
    };
    for (const Case& c : cases)
        EXPECT_EQ(posModeFromJson(c.value), c.mode) << c.value.dump();
    for (PosMode mode : {PosMode::restaurantCafe, PosMode::retailScanner, PosMode::hybrid}) {
        EXPECT_EQ(posModeFromJson(Json(posModeValue(mode))), mode) << "the wire value reads back";
    }
}

TEST(PosMode, OnlyRetailTracksInventory) {
    EXPECT_TRUE(PosModeRules::tracksInventory(PosMode::retailScanner));
    EXPECT_FALSE(PosModeRules::tracksInventory(PosMode::hybrid));
    EXPECT_FALSE(PosModeRules::tracksInventory(PosMode::restaurantCafe));
    EXPECT_TRUE(isCafeMode(QStringLiteral(" Coffee-Shop ")));
    EXPECT_FALSE(isRestaurantMode(QStringLiteral("cafe"))) << "cafe is its own alias group";
}
