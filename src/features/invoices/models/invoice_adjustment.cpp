#include "features/invoices/models/invoice_adjustment.h"

#include "core/offline/offline_store.h"
#include "core/utils/json_read.h"

namespace tpos {

namespace {

std::optional<InvoiceAdjustmentKind> kindFromName(const QString& name) {
    for (InvoiceAdjustmentKind kind : {InvoiceAdjustmentKind::voidSale, InvoiceAdjustmentKind::refund,
                                       InvoiceAdjustmentKind::paymentUpdate}) {
        if (invoiceAdjustmentKindName(kind) == name) return kind;
    }
    return std::nullopt;
}

QString statusName(InvoiceAdjustmentStatus status) {
    return status == InvoiceAdjustmentStatus::invoiceSaved ? QStringLiteral("invoiceSaved")
                                                           : QStringLiteral("prepared");
}

// Reasons are kept as the cashier typed them (after trimming): a reason "null" is a reason.
using JsonRead::rawText;

InvoiceAdjustment adjustmentOf(InvoiceAdjustmentKind kind, QString id, const PosInvoice& changed,
                               QString operationUuid) {
    InvoiceAdjustment adjustment;
    adjustment.id = std::move(id);
    adjustment.kind = kind;
    adjustment.invoiceUuid = changed.localOfflineUuid;
    adjustment.operationUuid = std::move(operationUuid);
    adjustment.invoice = changed;
    return adjustment;
}

Json nullable(const std::optional<QString>& text) {
    return text ? Json(*text) : Json(nullptr);
}

} // namespace

QString invoiceAdjustmentKindName(InvoiceAdjustmentKind kind) {
    switch (kind) {
    case InvoiceAdjustmentKind::voidSale: return QStringLiteral("void");
    case InvoiceAdjustmentKind::refund: return QStringLiteral("refund");
    case InvoiceAdjustmentKind::paymentUpdate: return QStringLiteral("update");
    }
    return QStringLiteral("void");
}

InvoiceAdjustment InvoiceAdjustment::voidOf(const PosInvoice& changed, QString reason) {
    InvoiceAdjustment adjustment =
        adjustmentOf(InvoiceAdjustmentKind::voidSale, QStringLiteral("void:") + changed.localOfflineUuid,
                     changed, changed.localOfflineUuid);
    adjustment.reason = std::move(reason);
    return adjustment;
}

InvoiceAdjustment InvoiceAdjustment::refundOf(const PosInvoice& changed, QString refundUuid, Fils amount,
                                              QString reason, bool restock) {
    InvoiceAdjustment adjustment = adjustmentOf(InvoiceAdjustmentKind::refund,
                                                QStringLiteral("refund:") + refundUuid, changed, refundUuid);
    adjustment.amountFils = amount;
    adjustment.reason = std::move(reason);
    adjustment.restock = restock;
    return adjustment;
}

InvoiceAdjustment InvoiceAdjustment::paymentUpdateOf(const PosInvoice& changed, QString updateUuid) {
    InvoiceAdjustment adjustment =
        adjustmentOf(InvoiceAdjustmentKind::paymentUpdate, QStringLiteral("payment-update:") + updateUuid,
                     changed, updateUuid);
    adjustment.paymentMethod = changed.paymentMethod;
    return adjustment;
}

InvoiceAdjustment InvoiceAdjustment::fromJson(const Json& record, UtcTime now) {
    if (!record.is_object()) throw OfflineStoreFormatError("an invoice adjustment must be an object");
    InvoiceAdjustment adjustment;
    adjustment.id = rawText(record, "id").value_or(QString());
    const std::optional<InvoiceAdjustmentKind> kind = kindFromName(JsonRead::textOr(record, {"kind"}));
    if (!kind)
        throw OfflineStoreFormatError("invoice adjustment " + toStdString(adjustment.id) +
                                      " has no known kind");
    adjustment.kind = *kind;
    adjustment.invoiceUuid = rawText(record, "invoice_uuid").value_or(QString());
    adjustment.operationUuid = rawText(record, "operation_uuid").value_or(QString());
    if (adjustment.id.isEmpty() || adjustment.invoiceUuid.isEmpty() || adjustment.operationUuid.isEmpty())
        throw OfflineStoreFormatError("invoice adjustment " + toStdString(adjustment.id) +
                                      " does not name its invoice");
    adjustment.reason = rawText(record, "reason");
    adjustment.amountFils = JsonRead::integerOr(record, {"amount_fils"}, 0);
    adjustment.restock = JsonRead::booleanOr(record, {"restock"}, false);
    adjustment.paymentMethod = rawText(record, "payment_method");
    const auto invoice = record.find("invoice");
    if (invoice == record.end() || !invoice->is_object())
        throw OfflineStoreFormatError("invoice adjustment " + toStdString(adjustment.id) +
                                      " holds no invoice");
    try {
        adjustment.invoice = PosInvoice::fromJson(*invoice, now);
    } catch (const std::exception& error) {
        throw OfflineStoreFormatError("invoice adjustment " + toStdString(adjustment.id) + ": " +
                                      error.what());
    }
    adjustment.status =
        JsonRead::textOr(record, {"status"}) == statusName(InvoiceAdjustmentStatus::invoiceSaved)
            ? InvoiceAdjustmentStatus::invoiceSaved
            : InvoiceAdjustmentStatus::prepared;
    adjustment.createdAt = JsonRead::time(record, {"created_at"}).value_or(now);
    adjustment.updatedAt = JsonRead::time(record, {"updated_at"});
    return adjustment;
}

Json InvoiceAdjustment::toJson() const {
    Json json = Json::object();
    json["id"] = id;
    json["kind"] = invoiceAdjustmentKindName(kind);
    json["invoice_uuid"] = invoiceUuid;
    json["operation_uuid"] = operationUuid;
    json["reason"] = nullable(reason);
    json["amount_fils"] = amountFils;
    json["restock"] = restock;
    json["payment_method"] = nullable(paymentMethod);
    json["invoice"] = invoice.toJson();
    json["status"] = statusName(status);
    json["created_at"] = createdAt.toIsoString();
    json["updated_at"] = updatedAt ? Json(updatedAt->toIsoString()) : Json(nullptr);
    return json;
}

PosInvoice InvoiceAdjustment::applyTo(const PosInvoice& stored) const {
    PosInvoiceChange change;
    switch (kind) {
    case InvoiceAdjustmentKind::voidSale:
        change.status = invoice.status;
        change.voidReason = invoice.voidReason;
        break;
    case InvoiceAdjustmentKind::refund:
        change.status = invoice.status;
        change.refundedAmountFils = invoice.refundedAmountFils;
        change.refundReason = invoice.refundReason;
        break;
    case InvoiceAdjustmentKind::paymentUpdate:
        change.paymentMethod = invoice.paymentMethod;
        change.payments = invoice.payments;
        change.paidAmountFils = invoice.paidAmountFils;
        change.changeDueFils = invoice.changeDueFils;
        change.clearManualPaymentDetails = true;
        for (const InvoiceHistoryEntry& entry : invoice.adjustmentHistory) {
            if (entry.operationUuid == operationUuid) change.historyEntry = entry;
        }
        break;
    }
    return stored.copyWith(change);
}

QString InvoiceAdjustment::queueOperation() const {
    return invoiceAdjustmentKindName(kind);
}

QString InvoiceAdjustment::queueEntityUuid() const {
    return kind == InvoiceAdjustmentKind::refund ? operationUuid : invoiceUuid;
}

std::optional<QString> InvoiceAdjustment::queueIdempotencyKey() const {
    switch (kind) {
    case InvoiceAdjustmentKind::voidSale:
        return std::nullopt; // "pos_invoice:void:" + invoice: one void per invoice
    case InvoiceAdjustmentKind::refund: return QStringLiteral("pos_invoice:refund:") + operationUuid;
    case InvoiceAdjustmentKind::paymentUpdate:
        return QStringLiteral("pos_invoice:payment-update:") + operationUuid;
    }
    return std::nullopt;
}

Json InvoiceAdjustment::queuePayload(const PosInvoice& saved) const {
    const Json invoiceId = nullable(saved.serverId);
    Json payload = Json::object();
    switch (kind) {
    case InvoiceAdjustmentKind::voidSale:
        payload["local_offline_uuid"] = invoiceUuid;
        payload["invoice_uuid"] = invoiceUuid;
        payload["invoice_id"] = invoiceId;
        payload["reason"] = nullable(reason);
        break;
    case InvoiceAdjustmentKind::refund:
        payload["refund_uuid"] = operationUuid;
        payload["invoice_uuid"] = invoiceUuid;
        payload["local_offline_uuid"] = invoiceUuid;
        payload["invoice_id"] = invoiceId;
        payload["amount_fils"] = amountFils;
        payload["amount"] = FilsMoney::formatKwdValue(amountFils);
        payload["reason"] = nullable(reason);
        payload["restock"] = restock;
        payload["items"] = Json::array(); // a refund names no lines
        break;
    case InvoiceAdjustmentKind::paymentUpdate:
        payload["invoice_uuid"] = invoiceUuid;
        payload["local_offline_uuid"] = invoiceUuid;
        payload["invoice_id"] = invoiceId;
        payload["payment_method"] = nullable(paymentMethod);
        break;
    }
    return payload;
}

} // namespace tpos
