#include "faults/ledger_terminal.h"

#include "core/utils/json_read.h"

namespace tpos::faults {

QCoro::Task<PaymentDeviceTransactionResult> LedgerTerminal::charge(ChargeRequest request) {
    if (request.amountFils < 1) throw PaymentDeviceException::invalidAmount();
    if (!request.device.supports(request.paymentMethod)) throw PaymentDeviceException::methodNotLinked();
    PaymentDeviceTransactionResult result;
    result.status = PaymentDeviceTransactionStatus::approved;
    result.deviceId = request.device.id;
    result.provider = QStringLiteral("ledger-terminal");
    const std::vector<Json> taken = _ledger.records();
    for (const Json& charge : taken) {
        if (JsonRead::textOr(charge, {"key"}) == request.idempotencyKey) {
            result.transactionId = JsonRead::textOr(charge, {"transaction_id"});
            co_return result;
        }
    }
    result.transactionId = QStringLiteral("tx-%1").arg(taken.size() + 1);
    Json charge = Json::object();
    charge["key"] = request.idempotencyKey;
    charge["method"] = request.paymentMethod;
    charge["amount_fils"] = request.amountFils;
    charge["transaction_id"] = *result.transactionId;
    _ledger.append(charge);
    co_return result;
}

QString LedgerTerminal::ledgerPath(const QString& root) {
    return root + QStringLiteral("/terminal.jsonl");
}

std::vector<Json> LedgerTerminal::charges(const QString& root) {
    return DriverJournal(ledgerPath(root)).records();
}

Json LedgerTerminal::deviceRecord() {
    return Json::parse(R"({"id": "terminal-1", "name": "Counter terminal", "host": "127.0.0.1", "port": 9,
        "scheme": "http", "base_path": "/v1", "payment_methods": ["knet", "card"], "source": "local",
        "is_active": true})");
}

} // namespace tpos::faults
