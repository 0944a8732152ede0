#pragma once

#include "core/utils/json.h"
#include "core/utils/utc_time.h"

#include <QString>
#include <cstdint>
#include <optional>

namespace tpos {

// One change of a stock balance in the ledger "local_stock_ledger". Written before the balance it
// changes, so a stop between the two writes can be finished later without moving stock twice.
struct LocalStockMovement {
    QString id; // deterministic: operation, reference and stock key (see LocalStockRepository)
    QString productId;
    std::optional<QString> productVariantId;
    std::int64_t quantityDelta = 0;
    QString reason = QStringLiteral("adjustment");
    QString invoiceUuid; // the invoice, or the inventory adjustment's id
    UtcTime createdAt;
    std::int64_t beforeQuantity = 0;
    std::int64_t afterQuantity = 0;
    bool applied = true; // the balance carries this movement
    bool synced = false; // the server has accepted the movement's operation

    // Lenient: integers rounded down from numbers and numeric texts; a blank or "0" variant is
    // none; a missing "applied" reads as applied; missing before/after are worked out from the
    // other and the delta. `now` stands in for a missing "created_at".
    static LocalStockMovement fromJson(const Json& object, UtcTime now);
    Json toJson() const;

    QString stockKey() const;

    friend bool operator==(const LocalStockMovement&, const LocalStockMovement&) = default;
};

} // namespace tpos
