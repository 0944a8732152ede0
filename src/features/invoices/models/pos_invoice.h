#pragma once

#include "core/money/fils_money.h"
#include "core/offline/sync_status.h"
#include "core/utils/json.h"
#include "core/utils/utc_time.h"
#include "features/cart/models/cart_item.h"
#include "features/invoices/models/pos_invoice_status.h"
#include "features/payments/models/pos_payment.h"
#include "features/register/models/pos_mode.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace tpos {

// One change of a committed invoice as the invoice itself keeps it, in "adjustment_history". A
// payment-method change records the payment it replaced (method, tender lines, amounts, card
// digits and note), so the original tender lines are never lost.
struct InvoiceHistoryEntry {
    static inline const QString paymentUpdate = QStringLiteral("payment_update");

    QString kind = paymentUpdate;
    QString operationUuid; // the change's own id: an entry is kept once however often it is applied
    UtcTime changedAt;
    std::optional<QString> employeeId;
    QString paymentMethod; // the method the change set
    QString previousPaymentMethod;
    std::vector<PosPayment> previousPayments;
    Fils previousPaidAmountFils = 0;
    Fils previousChangeDueFils = 0;
    std::optional<QString> previousManualPaymentLast4;
    std::optional<QString> previousManualPaymentNote;

    // Reads leniently; `now` stands in for a missing time.
    static InvoiceHistoryEntry fromJson(const Json& object, UtcTime now);
    Json toJson() const;

    friend bool operator==(const InvoiceHistoryEntry&, const InvoiceHistoryEntry&) = default;
};

// What a copy of an invoice changes; a field given as none keeps the current value.
struct PosInvoiceChange {
    std::optional<PosInvoiceStatus> status;
    std::optional<QString> paymentMethod;
    std::optional<std::vector<PosPayment>> payments;
    std::optional<Fils> paidAmountFils;
    std::optional<Fils> changeDueFils;
    std::optional<Fils> refundedAmountFils;
    std::optional<QString> refundReason;
    std::optional<QString> voidReason;
    bool clearManualPaymentDetails = false; // empties the card digits and the note
    // Added to the adjustment history unless an entry with its operation id is there already.
    std::optional<InvoiceHistoryEntry> historyEntry;
};

// The committed sale, as stored in "invoices" under its local offline UUID. A value: every change
// is a copy saved over the stored record.
struct PosInvoice {
    QString localOfflineUuid;
    std::optional<QString> serverId;
    std::optional<QString> invoiceNumber;
    std::optional<QString> queueNumber;
    std::optional<QString> queueBusinessDate; // YYYY-MM-DD
    std::optional<std::int64_t> queueSequence;
    QString deviceId;
    QString registerId;
    QString shiftId; // the server's number, or the local UUID of a shift opened offline
    QString cashierId;
    QString merchantId;
    QString storeId;
    std::optional<QString> storeName;
    std::optional<QString> registerName;
    std::optional<QString> cashierName;
    PosMode posMode = PosMode::hybrid;
    std::vector<CartItem> items;
    Fils subtotalFils = 0;
    Fils discountFils = 0;
    Fils couponDiscountFils = 0;
    Fils taxFils = 0;
    Fils totalFils = 0;
    Fils paidAmountFils = 0;
    Fils changeDueFils = 0;
    QString paymentMethod = QStringLiteral("cash"); // a single tender's method, or "mixed"
    std::optional<QString> manualPaymentLast4;
    std::optional<QString> manualPaymentNote;
    std::vector<PosPayment> payments;
    PosInvoiceStatus status = PosInvoiceStatus::paid;
    Fils refundedAmountFils = 0;
    std::optional<QString> refundReason;
    std::optional<QString> voidReason;
    SyncStatus syncStatus = SyncStatus::pending;
    UtcTime createdAt;
    std::optional<UtcTime> syncedAt;
    std::optional<QString> customerName;
    std::optional<QString> customerPhone;
    std::optional<QString> customerEmail;
    std::optional<QString> customerAddress;
    std::optional<QString> customerCivilId;
    std::optional<QString> tableNumber;
    std::optional<QString> serviceType; // "dineIn", "takeaway", "delivery"
    QString source = QStringLiteral("pos");
    Fils deliveryFeeFils = 0;
    // Changes made after the sale, oldest first (kept on this device, not sent with the invoice).
    std::vector<InvoiceHistoryEntry> adjustmentHistory;

    // Reads a stored (or legacy) record leniently; `now` stands in for a missing or unreadable
    // "created_at" (the current time when not given). An "items" or "payments" value that is
    // neither absent nor a list throws JsonTypeError.
    static PosInvoice fromJson(const Json& object, std::optional<UtcTime> now = std::nullopt);
    Json toJson() const;

    // Every copy is pending again: the server must learn of the change. "synced_at" carries over.
    PosInvoice copyWith(const PosInvoiceChange& change) const;

    // The body of the invoice's "pos_invoice"/"create" queue entry.
    Json toSyncPayload() const;
    // The sale as the stock ledger sees it (its local id, mode and lines).
    LocalStockSale stockSale() const { return {localOfflineUuid, posMode, stockLines(items)}; }

    // The service a receipt names beside the customer: none for a counter sale (a sale filed as
    // taken away in a selling mode without tables or deliveries, every mode but the restaurant's),
    // where the walk-in customer reads alone; otherwise the stored service type.
    static std::optional<QString> receiptService(PosMode mode, const std::optional<QString>& serviceType);

    // What a person reads for a method code the sale used, in a language ("ar", "en"): a standard
    // method ("cash", "knet", ...) by its name in the one table of methods (PaymentMethods), whatever
    // name the sale stored; any other by the name its payment line recorded (a method added on the
    // payment dialog has a code such as "custom_1007" and a name), else the code.
    QString paymentMethodName(const QString& code, const QString& languageCode) const;

    // What the sale brought in: 0 when voided, else the total less refunds, kept within 0 .. total.
    // The dashboard's shift sales and the invoice list's total sales both count this.
    Fils netSaleFils() const;

    // The short number screens and receipts show (26001-T001-00001 shows as 1-00001); none without
    // a queue number.
    std::optional<QString> displayOrderNumber() const;
    // The same for a queue number alone (a held order, a cart): the number its paper will carry.
    static std::optional<QString> displayOrderNumberOf(const std::optional<QString>& queueNumber);
    // The short label lists and detail pages show: "#" and the display order number, else "#" and
    // the first 8 characters of the invoice number (the local id when it has none) without "-",
    // in upper case.
    QString shortNumber() const;

    friend bool operator==(const PosInvoice&, const PosInvoice&) = default;
};

} // namespace tpos
