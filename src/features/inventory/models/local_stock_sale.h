#pragma once

#include "features/inventory/models/stock_key.h"
#include "features/register/models/pos_mode.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace tpos {

// One line of a cart or a sale as the stock ledger sees it.
struct LocalStockLine {
    QString productId;
    std::optional<QString> productVariantId;
    std::int64_t quantity = 0;
    bool trackInventory = false;
    // The catalogue's figure, taken as the balance of a key that has none yet.
    std::optional<std::int64_t> stockQuantity;

    QString stockKey() const { return StockKey::of(productId, productVariantId); }

    friend bool operator==(const LocalStockLine&, const LocalStockLine&) = default;
};

// The tracked quantity of one stock key within an invoice or a cart.
struct LocalStockGroup {
    QString stockKey;
    QString productId;
    std::optional<QString> productVariantId;
    std::int64_t quantity = 0;

    friend bool operator==(const LocalStockGroup&, const LocalStockGroup&) = default;
};

// A sale as the stock ledger sees it: the invoice's local id (the movements' reference), the mode
// it was sold in (only modes that track inventory move stock) and its lines.
struct LocalStockSale {
    QString invoiceUuid;
    PosMode posMode = PosMode::hybrid;
    std::vector<LocalStockLine> lines;
};

} // namespace tpos
