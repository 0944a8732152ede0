#pragma once

#include "features/catalog/models/pos_product.h"
#include "features/inventory/application/inventory_controller.h"

#include <QString>
#include <optional>

namespace tpos {

// The daily inventory form without widgets: what a typed quantity reads as, the stock difference it
// makes for the chosen item and type, its checks, and the submission it becomes.
namespace InventoryEntry {

enum class QuantityProblem { none, empty, invalid, negativeCount };

// The longest leading part of the text of the form: an optional "-", digits, an optional ".",
// digits ("-12.5kg" keeps "-12.5", "a1" keeps "").
QString keepNumberPrefix(const QString& text);
// The typed quantity as a number ("1." reads 1); none for "", "-", "." and "-.".
std::optional<double> readQuantity(const QString& text);
QuantityProblem check(const QString& type, const QString& text);
// Count: typed - stock; adjustment: typed; waste: -|typed|. An unreadable text counts as 0.
double difference(const QString& type, const QString& text, std::optional<std::int64_t> stock);

// The item's name on the page (a variant entry's reads "product - variant").
QString itemName(const PosProduct& item);
// What the controller records: the entry's product and variant, the difference, the counted figure
// of a count, the trimmed notes (none when blank) and the item's price as unit cost.
InventorySubmission submission(const PosProduct& item, const QString& type, const QString& quantityText,
                               const QString& notes);

} // namespace InventoryEntry
} // namespace tpos
