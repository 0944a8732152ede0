#pragma once

#include "core/utils/json.h"

#include <QString>

namespace tpos {

// Which selling screen a register uses and whether the terminal keeps a local stock ledger.
enum class PosMode { restaurantCafe, retailScanner, hybrid };

// "restaurant_cafe", "retail_scanner", "hybrid".
QString posModeValue(PosMode mode);
// Lenient: the aliases below in any letter case, with "-" or "_"; anything else is hybrid.
PosMode posModeFromJson(const Json& value);

// Alias tests on raw text (trimmed, lower-cased, "-" read as "_").
bool isRestaurantMode(const QString& text);
bool isCafeMode(const QString& text);
bool isRetailMode(const QString& text);

namespace PosModeRules {
// Only the retail scanner mode moves stock.
bool tracksInventory(PosMode mode);
} // namespace PosModeRules

} // namespace tpos
