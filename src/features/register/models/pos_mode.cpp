#include "features/register/models/pos_mode.h"

#include "core/utils/json_read.h"

#include <algorithm>

namespace tpos {

namespace {
QString normalised(const QString& text) {
    return text.trimmed().toLower().replace(QLatin1Char('-'), QLatin1Char('_'));
}

bool isOneOf(const QString& text, std::initializer_list<const char*> words) {
    const QString word = normalised(text);
    return std::any_of(words.begin(), words.end(), [&](const char* w) { return word == QLatin1String(w); });
}
} // namespace

QString posModeValue(PosMode mode) {
    switch (mode) {
    case PosMode::restaurantCafe: return QStringLiteral("restaurant_cafe");
    case PosMode::retailScanner: return QStringLiteral("retail_scanner");
    case PosMode::hybrid: break;
    }
    return QStringLiteral("hybrid");
}

bool isRestaurantMode(const QString& text) {
    return isOneOf(
        text, {"restaurant_cafe", "restaurantcafe", "restaurant", "food", "food_service", "pos_restaurant"});
}

bool isCafeMode(const QString& text) {
    return isOneOf(text, {"cafe", "coffee", "coffee_shop", "pos_cafe"});
}

bool isRetailMode(const QString& text) {
    return isOneOf(text, {"retail_scanner", "retailscanner", "retail", "general_store", "supermarket",
                          "scanner", "pos_retail"});
}

PosMode posModeFromJson(const Json& value) {
    const QString text = normalised(JsonRead::asRawText(value).value_or(QString()));
    if (text.isEmpty()) return PosMode::hybrid;
    if (isRestaurantMode(text) || isCafeMode(text)) return PosMode::restaurantCafe;
    if (isRetailMode(text)) return PosMode::retailScanner;
    // The member names ("restaurantCafe"...) lower-cased are already among the aliases.
    return PosMode::hybrid;
}

namespace PosModeRules {
bool tracksInventory(PosMode mode) {
    return isRetailMode(posModeValue(mode));
}
} // namespace PosModeRules

} // namespace tpos
