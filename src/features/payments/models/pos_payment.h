#pragma once

#include "core/money/fils_money.h"
#include "core/utils/json.h"

#include <QString>
#include <optional>

namespace tpos {

// One tender line of an invoice: how much of the total one payment method paid.
struct PosPayment {
    QString method = QStringLiteral("cash");
    Fils amountFils = 0;
    std::optional<QString> label; // display label of a custom method
    std::optional<Fils> cashReceivedFils;
    Fils changeFils = 0;
    std::optional<QString> manualPaymentLast4;
    std::optional<QString> manualPaymentNote;
    // Filled from a payment terminal's result; kept with the invoice, never sent to the server.
    std::optional<QString> terminalDeviceId;
    std::optional<QString> terminalTransactionId;
    std::optional<QString> terminalApprovalCode;
    std::optional<QString> terminalProvider;
    std::optional<QString> terminalStatus;

    static PosPayment fromJson(const Json& object);
    Json toJson() const;        // the twelve stored keys
    Json toSyncPayload() const; // the ten keys the server takes

    friend bool operator==(const PosPayment&, const PosPayment&) = default;
};

} // namespace tpos
