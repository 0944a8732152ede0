#include "features/invoices/models/pos_invoice.h"

#include "core/api/invoice_json.h"
#include "core/utils/clock.h"
#include "features/payments/models/payment_method_codes.h"

#include <QRegularExpression>
#include <algorithm>

namespace tpos {

namespace {

using InvoiceJson::at;
using InvoiceJson::dinarText;
using InvoiceJson::integerOf;
using InvoiceJson::text;

Json timeOrNull(const std::optional<UtcTime>& time) {
    return time ? Json(time->toIsoString()) : Json(nullptr);
}

// "payments", else the legacy "payments_json"; a null "payments" counts as absent.
const Json& paymentsList(const Json& object) {
    if (!at(object, "payments").is_null()) return JsonRead::strictList(object, "payments");
    return JsonRead::strictList(object, "payments_json");
}

Json lineSyncPayload(const CartItem& line) {
    Json item = Json::object();
    item["product_id"] = integerOf(line.productId);
    if (line.productVariantId) item["product_variant_id"] = integerOf(line.productVariantId);
    item["quantity"] = line.quantity;
    item["unit_price_fils"] = line.unitPriceFils;
    item["total_fils"] = line.quantity * line.effectiveUnitPriceFils();
    item["unit_price"] = dinarText(line.unitPriceFils);
    Json meta = Json::object();
    meta["name_snapshot"] = line.name;
    meta["name_ar_snapshot"] = line.nameAr;
    meta["name_en_snapshot"] = line.nameEn;
    meta["sku_snapshot"] = line.sku;
    meta["barcode_snapshot"] = line.barcode;
    meta["product_variant_id"] = line.productVariantId;
    meta["variant_name_snapshot"] = line.variantName;
    meta["variant_name_ar_snapshot"] = line.variantNameAr;
    meta["variant_name_en_snapshot"] = line.variantNameEn;
    meta["variant_sku_snapshot"] = line.variantSku;
    meta["variant_barcode_snapshot"] = line.variantBarcode;
    meta["note"] = line.note;
    meta["modifiers"] = line.modifiers;
    item["meta_json"] = std::move(meta);
    return item;
}

} // namespace

InvoiceHistoryEntry InvoiceHistoryEntry::fromJson(const Json& object, UtcTime now) {
    InvoiceHistoryEntry entry;
    entry.kind = text(object, {"kind"}).value_or(paymentUpdate);
    entry.operationUuid = text(object, {"operation_uuid"}).value_or(QString());
    entry.changedAt = JsonRead::time(object, {"at"}).value_or(now);
    entry.employeeId = text(object, {"employee_id"});
    entry.paymentMethod = text(object, {"payment_method"}).value_or(QString());
    entry.previousPaymentMethod = text(object, {"previous_payment_method"}).value_or(QString());
    const Json& previous = at(object, "previous_payments");
    if (previous.is_array()) {
        for (const Json& payment : previous) {
            if (payment.is_object()) entry.previousPayments.push_back(PosPayment::fromJson(payment));
        }
    }
    entry.previousPaidAmountFils = InvoiceJson::integer(object, "previous_paid_amount_fils").value_or(0);
    entry.previousChangeDueFils = InvoiceJson::integer(object, "previous_change_due_fils").value_or(0);
    entry.previousManualPaymentLast4 = text(object, {"previous_manual_payment_last4"});
    entry.previousManualPaymentNote = text(object, {"previous_manual_payment_note"});
    return entry;
}

Json InvoiceHistoryEntry::toJson() const {
    Json json = Json::object();
    json["kind"] = kind;
    json["operation_uuid"] = operationUuid;
    json["at"] = changedAt.toIsoString();
    json["employee_id"] = employeeId;
    json["payment_method"] = paymentMethod;
    json["previous_payment_method"] = previousPaymentMethod;
    Json tenders = Json::array();
    for (const PosPayment& payment : previousPayments)
        tenders.push_back(payment.toJson());
    json["previous_payments"] = std::move(tenders);
    json["previous_paid_amount_fils"] = previousPaidAmountFils;
    json["previous_change_due_fils"] = previousChangeDueFils;
    json["previous_manual_payment_last4"] = previousManualPaymentLast4;
    json["previous_manual_payment_note"] = previousManualPaymentNote;
    return json;
}

PosInvoice PosInvoice::fromJson(const Json& object, std::optional<UtcTime> now) {
    PosInvoice invoice;
    invoice.localOfflineUuid = text(object, {"local_offline_uuid"}).value_or(QString());
    invoice.serverId = text(object, {"server_id", "id"});
    invoice.invoiceNumber = text(object, {"invoice_number"});
    invoice.queueNumber = text(object, {"queue_number"});
    invoice.queueBusinessDate = text(object, {"queue_business_date"});
    invoice.queueSequence = InvoiceJson::integer(object, "queue_sequence");
    invoice.deviceId = text(object, {"device_id"}).value_or(QString());
    invoice.registerId = text(object, {"register_id"}).value_or(QString());
    invoice.shiftId = text(object, {"shift_id"}).value_or(QString());
    invoice.cashierId =
        text(object, {"store_staff_id", "employee_id", "cashier_id", "cashier_user_id"}).value_or(QString());
    invoice.merchantId = text(object, {"merchant_id"}).value_or(QString());
    invoice.storeId = text(object, {"store_id"}).value_or(QString());
    invoice.storeName = text(object, {"store_name"});
    invoice.registerName = text(object, {"register_name"});
    invoice.cashierName = text(object, {"cashier_name"});
    invoice.posMode = posModeFromJson(at(object, "pos_mode"));
    for (const Json& line : JsonRead::strictList(object, "items")) {
        if (line.is_object()) invoice.items.push_back(CartItem::fromJson(line));
    }
    using InvoiceJson::money;
    invoice.subtotalFils = money(object, "subtotal_fils", {"subtotal"}).value_or(0);
    invoice.discountFils = money(object, "discount_fils", {"discount_amount", "discount"}).value_or(0);
    invoice.couponDiscountFils =
        money(object, "coupon_discount_fils", {"coupon_discount_amount", "coupon_discount"}).value_or(0);
    invoice.taxFils = money(object, "tax_fils", {"tax_amount", "tax"}).value_or(0);
    invoice.totalFils = money(object, "total_fils", {"total_amount", "total"}).value_or(0);
    invoice.paidAmountFils = money(object, "paid_amount_fils", {"paid_amount"}).value_or(0);
    invoice.changeDueFils = money(object, "change_due_fils", {"change_due"}).value_or(0);
    invoice.paymentMethod = text(object, {"payment_method"}).value_or(QStringLiteral("cash"));
    invoice.manualPaymentLast4 = text(object, {"manual_payment_last4"});
    invoice.manualPaymentNote = text(object, {"manual_payment_note"});
    for (const Json& payment : paymentsList(object)) {
        if (payment.is_object()) invoice.payments.push_back(PosPayment::fromJson(payment));
    }
    invoice.status = posInvoiceStatusFromJson(at(object, "status"));
    invoice.refundedAmountFils = money(object, "refunded_amount_fils", {"refunded_amount"}).value_or(0);
    invoice.refundReason = text(object, {"refund_reason"});
    invoice.voidReason = text(object, {"void_reason"});
    invoice.syncStatus = syncStatusFromJson(at(object, "sync_status"));
    const std::optional<UtcTime> created = JsonRead::time(object, {"created_at"});
    invoice.createdAt = created ? *created : now ? *now : SystemClock().now();
    invoice.syncedAt = JsonRead::time(object, {"synced_at"});
    invoice.customerName = text(object, {"customer_name"});
    invoice.customerPhone = text(object, {"customer_phone"});
    invoice.customerEmail = text(object, {"customer_email"});
    invoice.customerAddress = text(object, {"customer_address"});
    invoice.customerCivilId = text(object, {"customer_civil_id"});
    invoice.tableNumber = text(object, {"table_number", "table_label"});
    invoice.serviceType = text(object, {"service_type"});
    invoice.source = text(object, {"source"}).value_or(QStringLiteral("pos"));
    invoice.deliveryFeeFils = InvoiceJson::integer(object, "delivery_fee_fils").value_or(0);
    // A damaged history must not hide the sale: what is not a list of objects is left out.
    const Json& history = at(object, "adjustment_history");
    if (history.is_array()) {
        for (const Json& entry : history) {
            if (entry.is_object())
                invoice.adjustmentHistory.push_back(InvoiceHistoryEntry::fromJson(entry, invoice.createdAt));
        }
    }
    return invoice;
}

Json PosInvoice::toJson() const {
    Json json = Json::object();
    json["local_offline_uuid"] = localOfflineUuid;
    json["server_id"] = serverId;
    json["invoice_number"] = invoiceNumber;
    json["queue_number"] = queueNumber;
    json["queue_business_date"] = queueBusinessDate;
    json["queue_sequence"] = queueSequence;
    json["device_id"] = deviceId;
    json["register_id"] = registerId;
    json["shift_id"] = shiftId;
    for (const char* key : {"cashier_user_id", "store_staff_id", "employee_id", "cashier_id"})
        json[key] = cashierId;
    json["merchant_id"] = merchantId;
    json["store_id"] = storeId;
    json["store_name"] = storeName;
    json["register_name"] = registerName;
    json["cashier_name"] = cashierName;
    json["pos_mode"] = posModeValue(posMode);
    Json lines = Json::array();
    for (const CartItem& line : items)
        lines.push_back(line.toJson());
    json["items"] = std::move(lines);
    json["subtotal_fils"] = subtotalFils;
    json["discount_fils"] = discountFils;
    json["coupon_discount_fils"] = couponDiscountFils;
    json["tax_fils"] = taxFils;
    json["total_fils"] = totalFils;
    json["paid_amount_fils"] = paidAmountFils;
    json["change_due_fils"] = changeDueFils;
    json["payment_method"] = paymentMethod;
    json["manual_payment_last4"] = manualPaymentLast4;
    json["manual_payment_note"] = manualPaymentNote;
    Json tenders = Json::array();
    for (const PosPayment& payment : payments)
        tenders.push_back(payment.toJson());
    json["payments"] = std::move(tenders);
    json["status"] = posInvoiceStatusName(status);
    json["refunded_amount_fils"] = refundedAmountFils;
    json["refund_reason"] = refundReason;
    json["void_reason"] = voidReason;
    json["sync_status"] = syncStatusName(syncStatus);
    json["created_at"] = createdAt.toIsoString();
    json["synced_at"] = timeOrNull(syncedAt);
    json["customer_name"] = customerName;
    json["customer_phone"] = customerPhone;
    json["customer_email"] = customerEmail;
    json["customer_address"] = customerAddress;
    json["customer_civil_id"] = customerCivilId;
    json["table_number"] = tableNumber;
    json["service_type"] = serviceType;
    json["source"] = source;
    json["delivery_fee_fils"] = deliveryFeeFils;
    Json history = Json::array();
    for (const InvoiceHistoryEntry& entry : adjustmentHistory)
        history.push_back(entry.toJson());
    json["adjustment_history"] = std::move(history);
    return json;
}

PosInvoice PosInvoice::copyWith(const PosInvoiceChange& change) const {
    PosInvoice copy = *this;
    if (change.status) copy.status = *change.status;
    if (change.paymentMethod) copy.paymentMethod = *change.paymentMethod;
    if (change.payments) copy.payments = *change.payments;
    if (change.paidAmountFils) copy.paidAmountFils = *change.paidAmountFils;
    if (change.changeDueFils) copy.changeDueFils = *change.changeDueFils;
    if (change.refundedAmountFils) copy.refundedAmountFils = *change.refundedAmountFils;
    if (change.refundReason) copy.refundReason = change.refundReason;
    if (change.voidReason) copy.voidReason = change.voidReason;
    if (change.clearManualPaymentDetails) {
        copy.manualPaymentLast4.reset();
        copy.manualPaymentNote.reset();
    }
    if (change.historyEntry) {
        const QString& id = change.historyEntry->operationUuid;
        const bool known =
            std::any_of(copy.adjustmentHistory.begin(), copy.adjustmentHistory.end(),
                        [&id](const InvoiceHistoryEntry& entry) { return entry.operationUuid == id; });
        if (!known) copy.adjustmentHistory.push_back(*change.historyEntry);
    }
    copy.syncStatus = SyncStatus::pending;
    return copy;
}

std::optional<QString> PosInvoice::receiptService(PosMode mode, const std::optional<QString>& serviceType) {
    if (mode != PosMode::restaurantCafe && serviceType &&
        serviceType->trimmed().compare(QLatin1String("takeaway"), Qt::CaseInsensitive) == 0)
        return std::nullopt;
    return serviceType;
}

Json PosInvoice::toSyncPayload() const {
    static const QRegularExpression uuidPattern(
        QStringLiteral("^[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}$"));
    Json json = Json::object();
    json["local_offline_uuid"] = localOfflineUuid;
    json["queue_number"] = queueNumber;
    json["queue_business_date"] = queueBusinessDate;
    json["queue_sequence"] = queueSequence;
    json["device_id"] = integerOf(deviceId);
    json["register_id"] = integerOf(registerId);
    json["shift_id"] = integerOf(shiftId);
    const bool numberedShift = !json["shift_id"].is_null();
    json["shift_uuid"] =
        !numberedShift && uuidPattern.match(shiftId).hasMatch() ? Json(shiftId) : Json(nullptr);
    const Json cashier = integerOf(cashierId);
    for (const char* key : {"cashier_user_id", "store_staff_id", "employee_id", "cashier_id"})
        json[key] = cashier;
    json["merchant_id"] = integerOf(merchantId);
    json["store_id"] = integerOf(storeId);
    json["store_name"] = storeName;
    json["register_name"] = registerName;
    json["cashier_name"] = cashierName;
    json["pos_mode"] = posModeValue(posMode);
    json["subtotal_fils"] = subtotalFils;
    json["discount_fils"] = discountFils;
    json["coupon_discount_fils"] = couponDiscountFils;
    json["tax_fils"] = taxFils;
    json["total_fils"] = totalFils;
    json["paid_amount_fils"] = paidAmountFils;
    json["change_due_fils"] = changeDueFils;
    json["discount_amount"] = dinarText(discountFils);
    json["coupon_discount_amount"] = dinarText(couponDiscountFils);
    json["tax_amount"] = dinarText(taxFils);
    json["delivery_fee_fils"] = deliveryFeeFils;
    json["delivery_fee"] = dinarText(deliveryFeeFils);
    json["paid_amount"] = dinarText(paidAmountFils);
    json["payment_method"] = paymentMethod;
    json["manual_payment_last4"] = manualPaymentLast4;
    json["manual_payment_note"] = manualPaymentNote;
    Json tenders = Json::array();
    for (const PosPayment& payment : payments)
        tenders.push_back(payment.toSyncPayload());
    json["payments"] = std::move(tenders);
    json["status"] = posInvoiceStatusName(status);
    json["refunded_amount_fils"] = refundedAmountFils;
    json["refunded_amount"] = dinarText(refundedAmountFils);
    json["refund_reason"] = refundReason;
    json["void_reason"] = voidReason;
    json["currency_code"] = "KWD";
    json["customer_name"] = customerName;
    json["customer_phone"] = customerPhone;
    json["customer_address"] = customerAddress;
    json["customer_civil_id"] = customerCivilId;
    json["table_label"] = tableNumber;
    json["service_type"] = serviceType;
    Json lines = Json::array();
    for (const CartItem& line : items)
        lines.push_back(lineSyncPayload(line));
    json["items"] = std::move(lines);
    return json;
}

QString PosInvoice::paymentMethodName(const QString& code, const QString& languageCode) const {
    if (PaymentMethods::isStandard(code)) return PaymentMethods::nameOf(code, languageCode);
    for (const PosPayment& payment : payments) {
        if (payment.method != code) continue;
        const QString name = payment.label.value_or(QString()).trimmed();
        if (!name.isEmpty()) return name;
    }
    return code;
}

Fils PosInvoice::netSaleFils() const {
    if (status == PosInvoiceStatus::voided) return 0;
    const Fils top = std::max<Fils>(totalFils, 0);
    Fils kept = 0;
    if (__builtin_sub_overflow(totalFils, refundedAmountFils, &kept)) return refundedAmountFils < 0 ? top : 0;
    return std::clamp<Fils>(kept, 0, top);
}

std::optional<QString> PosInvoice::displayOrderNumber() const {
    return displayOrderNumberOf(queueNumber);
}

std::optional<QString> PosInvoice::displayOrderNumberOf(const std::optional<QString>& queueNumber) {
    const QString number = queueNumber.value_or(QString()).trimmed();
    if (number.isEmpty()) return std::nullopt;
    // The device's own form first, then the two server forms; group 1 is the slot, 2 the sequence.
    static const QRegularExpression forms[] = {
        QRegularExpression(QStringLiteral("^[0-9]{5}-T([0-9]{3})-([0-9]{5,6})$")),
        QRegularExpression(QStringLiteral("^T([0-9]{3})-[0-9]{8}-([0-9]{5,6})$")),
        QRegularExpression(QStringLiteral("^T?([0-9]{3})-([0-9]{5,6})$")),
    };
    for (const QRegularExpression& form : forms) {
        const QRegularExpressionMatch match = form.match(number);
        if (!match.hasMatch()) continue;
        const QString slot = QString::number(match.captured(1).toInt());
        const QString sequenceText = match.captured(2);
        const int sequence = sequenceText.toInt();
        const QString shown =
            sequence <= 99999 ? QString::number(sequence).rightJustified(5, QLatin1Char('0')) : sequenceText;
        return slot + QLatin1Char('-') + shown;
    }
    return number;
}

QString PosInvoice::shortNumber() const {
    if (const std::optional<QString> order = displayOrderNumber()) return QLatin1Char('#') + *order;
    QString number = invoiceNumber && !invoiceNumber->isEmpty() ? *invoiceNumber : localOfflineUuid;
    number.remove(QLatin1Char('-'));
    return QLatin1Char('#') + number.left(8).toUpper();
}

} // namespace tpos
