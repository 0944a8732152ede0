#pragma once

#include "core/money/fils_money.h"
#include "core/utils/json.h"
#include "core/utils/utc_time.h"
#include "features/invoices/models/pos_invoice.h"

#include <QString>
#include <optional>

namespace tpos {

enum class InvoiceAdjustmentKind { voidSale, refund, paymentUpdate };

// How far a recorded adjustment got. Stock movements and queue entries find their own earlier
// results, so only the save of the invoice needs a mark of its own.
enum class InvoiceAdjustmentStatus { prepared, invoiceSaved };

// The write-ahead record of a void, refund or payment-method change, in "invoice_adjustments"
// under its id. Written (and flushed) before the change touches anything else, so a process
// stopped half-way is finished later from the record instead of leaving the invoice changed
// without its queue entry. Removed once the change is complete.
struct InvoiceAdjustment {
    QString id; // "void:" + invoice, "refund:" + refund UUID, "payment-update:" + update UUID
    InvoiceAdjustmentKind kind = InvoiceAdjustmentKind::voidSale;
    QString invoiceUuid;
    // The refund UUID or the payment update's UUID; the invoice's UUID for a void.
    QString operationUuid;
    std::optional<QString> reason;        // void and refund
    Fils amountFils = 0;                  // refund
    bool restock = false;                 // refund
    std::optional<QString> paymentMethod; // payment update
    PosInvoice invoice;                   // the invoice as the change leaves it
    InvoiceAdjustmentStatus status = InvoiceAdjustmentStatus::prepared;
    UtcTime createdAt;
    std::optional<UtcTime> updatedAt;

    static InvoiceAdjustment voidOf(const PosInvoice& changed, QString reason);
    static InvoiceAdjustment refundOf(const PosInvoice& changed, QString refundUuid, Fils amount,
                                      QString reason, bool restock);
    static InvoiceAdjustment paymentUpdateOf(const PosInvoice& changed, QString updateUuid);

    // Throws OfflineStoreFormatError when the record is not an object, names no invoice or an
    // unknown kind, or its invoice cannot be read: a record that cannot be finished must stay
    // where it is rather than be guessed at.
    static InvoiceAdjustment fromJson(const Json& record, UtcTime now);
    Json toJson() const;

    // The same change made to another copy of the invoice (one that synchronisation may have
    // given server fields since the record was written). Absolute values: applying it twice
    // gives the same invoice.
    PosInvoice applyTo(const PosInvoice& stored) const;

    // The queue entry's operation, entity, idempotency key (none: the queue's default key) and
    // body for the invoice as saved.
    QString queueOperation() const;
    QString queueEntityUuid() const;
    std::optional<QString> queueIdempotencyKey() const;
    Json queuePayload(const PosInvoice& saved) const;

    friend bool operator==(const InvoiceAdjustment&, const InvoiceAdjustment&) = default;
};

// Stored by the name of the queue operation it sends: "void", "refund", "update".
QString invoiceAdjustmentKindName(InvoiceAdjustmentKind kind);

} // namespace tpos
