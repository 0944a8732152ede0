#pragma once

#include "core/money/fils_money.h"
#include "core/utils/json.h"
#include "features/catalog/models/pos_product.h"
#include "features/register/models/pos_mode.h"

#include <QString>
#include <optional>
#include <vector>

namespace tpos::faults {

// One line the cashier rings up: a catalogue row (a product, or one of its variants) and a count.
struct StreamLine {
    QString productId;
    std::optional<QString> variantId;
    std::int64_t quantity = 1;
};

// One tender; the last tender of a sale pays whatever the earlier ones left.
struct StreamTender {
    QString method;
    Fils amountFils = 0; // ignored on the last tender
    std::optional<Fils> cashReceivedFils;
};

enum class StepKind {
    sale,          // ring up the lines and pay
    heldSale,      // ring up, hold, resume and pay (a restaurant order waiting for its table)
    hold,          // ring up and park the cart
    resumeAndSell, // resume the cart parked by `target` and pay
    voidSale,      // void the sale of `target`
    refund,        // refund `refundFils` of the sale of `target` (0: what is left)
    changeMethod,  // the sale of `target` was paid by `method` after all
    checkoutSale,  // ring up and pay through the payment dialog's checkout, cards on the terminal
    adjustStock,   // an inventory adjustment of type `method` moving the first line's product by its quantity
};

struct StreamStep {
    StepKind kind = StepKind::sale;
    PosMode mode = PosMode::retailScanner;
    std::vector<StreamLine> lines;
    std::vector<StreamTender> tenders;
    int target = -1;
    Fils refundFils = 0;
    bool restock = false;
    QString method;
};

// The shop day every driver plays, always the same, in this order.
const std::vector<StreamStep>& saleStream();
bool producesSale(const StreamStep& step);

// The register's catalogue and the cached register context (queue settings for device 12).
std::vector<PosProduct> streamCatalogue();
Json streamRegisterContext();
// The register's printers: the front receipt printer and the kitchen printer at these addresses
// ("tcp://127.0.0.1:<port>"), each only when given; with `receiptsWhenAsked` the front printer
// prints a receipt only when a person asks for it.
Json streamPrinters(const QString& receiptUri, const QString& kitchenUri, bool receiptsWhenAsked = false);
// The selling context every sale is made in.
struct StreamContext {
    static inline const QString deviceId = QStringLiteral("12");
    static inline const QString registerId = QStringLiteral("3");
    static inline const QString shiftId = QStringLiteral("77");
    static inline const QString cashierId = QStringLiteral("5");
    static inline const QString merchantId = QStringLiteral("1");
    static inline const QString storeId = QStringLiteral("9");
};

// The stock the register context seeds, per stock key.
std::vector<std::pair<QString, std::int64_t>> streamSeedStock();

} // namespace tpos::faults
