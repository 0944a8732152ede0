#pragma once

#include "core/money/fils_money.h"
#include "core/utils/json.h"
#include "core/utils/utc_time.h"

#include <QString>
#include <optional>

namespace tpos {

// One entry of the daily inventory page: a stock count, a correction or waste written off. Kept
// in "inventory_adjustments" under its id and sent to the server as an "inventory_transaction".
struct InventoryAdjustment {
    static inline const QString stockCount = QStringLiteral("stock_count");
    static inline const QString adjustment = QStringLiteral("adjustment");
    static inline const QString waste = QStringLiteral("waste");

    QString id;
    QString productId;
    // The variant counted or adjusted; none for a product without variants. Only that variant's
    // stock moves: the variants of one product are separate shelves.
    std::optional<QString> productVariantId;
    QString productName;
    QString type = adjustment;
    double quantityAdjusted = 0; // the signed stock change
    std::optional<double> countedQuantity;
    Fils unitCostFils = 0;
    std::optional<QString> notes;
    UtcTime createdAt;

    // Texts are read in their text form; the quantities must be numbers, the unit cost an integer
    // and "created_at" a time, or the record is unreadable (OfflineStoreFormatError): a count with
    // a lost quantity would otherwise show as a change of 0.
    static InventoryAdjustment fromJson(const Json& object);
    Json toJson() const;

    friend bool operator==(const InventoryAdjustment&, const InventoryAdjustment&) = default;
};

} // namespace tpos
