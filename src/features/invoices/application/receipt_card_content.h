#pragma once

#include "core/money/fils_money.h"
#include "core/offline/sync_status.h"
#include "core/utils/json.h"
#include "core/utils/utc_time.h"
#include "features/cart/models/cart_item.h"
#include "features/invoices/models/pos_invoice.h"

#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

namespace tpos {

// One tender line as the on-screen receipt shows it.
struct ReceiptPaymentLine {
    QString label;
    QString amountText;
    std::optional<QString> receivedText;
    std::optional<QString> changeText;
    std::optional<QString> last4;
    std::optional<QString> note;

    friend bool operator==(const ReceiptPaymentLine&, const ReceiptPaymentLine&) = default;
};

// The store's receipt settings as the on-screen receipt reads them: the map at "settings_json" →
// "receipt" of the store record (an empty map wherever a level is not a map).
class ReceiptCardSettings {
public:
    explicit ReceiptCardSettings(const Json& store);

    // Absent: the default; a boolean as it is; otherwise its text, trimmed and lower-cased:
    // "1", "true", "yes", "on" true, "0", "false", "no", "off" false, anything else the default.
    bool flag(const char* key, bool fallback) const;
    const Json& settings() const { return _settings; }
    const Json& store() const { return _store; }

    // The first value present whose text, trimmed, is neither empty nor "null"; trimmed.
    static std::optional<QString> firstUsableText(std::initializer_list<const Json*> values);

private:
    Json _store;
    Json _settings;
};

// Everything the receipt card shows of one invoice, worked out from the invoice and the store's
// receipt settings in one language ("ar" Arabic, anything else English). The card decides the
// order of the blocks, their fallbacks and its fixed labels.
struct ReceiptCardContent {
    std::optional<QString> orderNumber;
    QString totalText;
    std::vector<CartItem> items;
    Fils totalFils = 0;
    // None when the settings hide payment details; else one line per tender (possibly none).
    std::optional<std::vector<ReceiptPaymentLine>> paymentRows;
    QString storeName;
    std::optional<QString> logoUrl;
    bool showLogo = true;
    bool showStoreName = true;
    std::optional<QString> thankYouText;
    std::optional<QString> cashierName;
    std::optional<QString> tableNumber;
    std::optional<QString> serviceTypeLabel;
    std::optional<QString> customerName;
    std::optional<QString> subtotalText;
    std::optional<QString> discountText;
    // The coupon's discount, a row of its own as on the printed receipt ("show_coupon_discount").
    std::optional<QString> couponDiscountText;
    std::optional<QString> taxText;
    std::optional<QString> paidText;
    std::optional<QString> changeText;
    std::optional<QString> paymentMethodText;
    std::optional<QString> manualLast4;
    UtcTime createdAt;
    std::optional<QString> deliveryFeeText;
    QString currencyCode = QStringLiteral("KWD");
    // The invoice's own synchronisation status, for the badge at the foot of the card.
    SyncStatus syncStatus = SyncStatus::pending;

    static ReceiptCardContent of(const PosInvoice& invoice, const Json& store, const QString& languageCode);

    // "dineIn"/"dine_in", "takeaway", "delivery" by their labels (exact match); others as stored.
    static std::optional<QString> serviceTypeLabelOf(const std::optional<QString>& serviceType,
                                                     const QString& languageCode);
};

// The receipt card's fixed formats, in the terminal's local time.
namespace ReceiptFormats {
// 12-hour clock without a leading zero (0 and 12 read 12): "12:05 AM" / "12:05 ص", "1:40 PM" / "1:40 م".
QString time(const QDateTime& local, const QString& languageCode);
// "2026/01/05".
QString date(const QDateTime& local);
// A quantity sum: whole numbers without decimals, else with two.
QString quantity(double value);
// The text holds a character of the Arabic block (U+0600..U+06FF).
bool hasArabic(const QString& text);
// The text holds a Latin letter or a character of the Arabic block (a name, not digits or signs).
bool readsAsName(const QString& text);
} // namespace ReceiptFormats

} // namespace tpos
