#include "features/payments/models/pos_payment.h"

#include "core/api/invoice_json.h"

namespace tpos {

PosPayment PosPayment::fromJson(const Json& object) {
    using namespace InvoiceJson;
    PosPayment payment;
    payment.method = text(object, {"method"}).value_or(QStringLiteral("cash"));
    payment.amountFils = money(object, "amount_fils", {"amount"}).value_or(0);
    payment.label = text(object, {"label"});
    payment.cashReceivedFils = money(object, "cash_received_fils", {"cash_received"});
    payment.changeFils = money(object, "change_fils", {"change"}).value_or(0);
    payment.manualPaymentLast4 = text(object, {"manual_payment_last4"});
    payment.manualPaymentNote = text(object, {"manual_payment_note"});
    payment.terminalDeviceId = text(object, {"terminal_device_id"});
    payment.terminalTransactionId = text(object, {"terminal_transaction_id"});
    payment.terminalApprovalCode = text(object, {"terminal_approval_code"});
    payment.terminalProvider = text(object, {"terminal_provider"});
    payment.terminalStatus = text(object, {"terminal_status"});
    return payment;
}

Json PosPayment::toJson() const {
    Json json = Json::object();
    json["method"] = method;
    json["amount_fils"] = amountFils;
    json["label"] = label;
    json["cash_received_fils"] = cashReceivedFils;
    json["change_fils"] = changeFils;
    json["manual_payment_last4"] = manualPaymentLast4;
    json["manual_payment_note"] = manualPaymentNote;
    json["terminal_device_id"] = terminalDeviceId;
    json["terminal_transaction_id"] = terminalTransactionId;
    json["terminal_approval_code"] = terminalApprovalCode;
    json["terminal_provider"] = terminalProvider;
    json["terminal_status"] = terminalStatus;
    return json;
}

Json PosPayment::toSyncPayload() const {
    Json json = Json::object();
    json["method"] = method;
    json["amount_fils"] = amountFils;
    json["amount"] = InvoiceJson::dinarText(amountFils);
    json["label"] = label;
    json["cash_received_fils"] = cashReceivedFils;
    json["cash_received"] = cashReceivedFils ? InvoiceJson::dinarText(*cashReceivedFils) : Json(nullptr);
    json["change_fils"] = changeFils;
    json["change"] = InvoiceJson::dinarText(changeFils);
    json["manual_payment_last4"] = manualPaymentLast4;
    json["manual_payment_note"] = manualPaymentNote;
    return json;
}

} // namespace tpos
