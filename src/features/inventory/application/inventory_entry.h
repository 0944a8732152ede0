#pragma once

#include "features/catalog/models/pos_product.h"
#include "features/inventory/application/inventory_controller.h"

#include <QString>
#include <optional>

namespace tpos {

// The daily inventory form without widgets: what a typed quantity reads as, the stock difference it
// makes for the chosen item and type, its checks, and the submission it becomes.
namespace InventoryEntry {

// Stock is kept in whole units (the ledger's figures are integers): a fraction is refused, so the
// server, the ledger and the screens always hear the same change.
enum class QuantityProblem { none, empty, invalid, negativeCount, fraction };

// The longest leading part of the text of the form: an optional "-", digits, an optional ".",
// digits ("-12.5kg" keeps "-12.5", "a1" keeps ""). Arabic-Indic and Extended Arabic-Indic digits
// count as the digits they are and the Arabic decimal separator as "." ("٧٫٥" keeps "7.5").
QString keepNumberPrefix(const QString& text);
// The typed quantity as a number ("1." reads 1, Arabic-Indic digits as digits); none for "", "-",
// "." and "-.".
std::optional<double> readQuantity(const QString& text);
QuantityProblem check(const QString& type, const QString& text);
// Count: typed - stock; adjustment: typed; waste: -|typed|. None until the text reads as a
// quantity: there is no difference before a count.
std::optional<double> difference(const QString& type, const QString& text, std::optional<std::int64_t> stock);
// What the search field lists: a whole barcode (as a scanner reads it, in any digits the terminal
// reads) lists the entries it is the barcode of alone; any other text every entry whose names or
// codes match, in catalogue order.
std::vector<PosProduct> search(const QList<PosProduct>& items, const QString& text);

// The item's name on the page (a variant entry's reads "product - variant").
QString itemName(const PosProduct& item);
// What the controller records: the entry's product and variant, the difference from `stock` (the
// figure the page shows for the entry, which a count is measured against), the counted figure of a
// count, the trimmed notes (none when blank) and the item's price as unit cost.
InventorySubmission submission(const PosProduct& item, std::int64_t stock, const QString& type,
                               const QString& quantityText, const QString& notes);

} // namespace InventoryEntry
} // namespace tpos
