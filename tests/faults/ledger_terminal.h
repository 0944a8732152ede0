#pragma once

#include "faults/driver_journal.h"
#include "shared/services/payments/payment_device_service.h"

#include <QString>
#include <memory>
#include <vector>

namespace tpos::faults {

// The card terminal a driver charges: it approves every charge, answers a repeated idempotency
// key with its first answer without taking the money again, and writes every charge it took to a
// file of the home folder before answering, so a killed till finds the terminal as it left it.
class LedgerTerminal final : public PaymentDeviceService {
public:
    LedgerTerminal(std::shared_ptr<OfflineStore> store, QString ledgerPath)
        : PaymentDeviceService(std::move(store)), _ledger(std::move(ledgerPath)) {}

    QCoro::Task<PaymentDeviceTransactionResult> charge(ChargeRequest request) override;

    static QString ledgerPath(const QString& root);
    // Every charge taken, in order: {"key", "method", "amount_fils", "transaction_id"}.
    static std::vector<Json> charges(const QString& root);
    // The terminal the register links KNET and card payments to.
    static Json deviceRecord();

private:
    DriverJournal _ledger;
};

} // namespace tpos::faults
