#pragma once

#include "features/invoices/application/card_charger.h"

#include <memory>

namespace tpos {

class PaymentDeviceService;

// The checkout's card charges, sent through the register's payment-bridge endpoints.
class DeviceCardCharger final : public CardCharger {
public:
    explicit DeviceCardCharger(std::shared_ptr<PaymentDeviceService> devices);

    QCoro::Task<std::optional<PosPaymentDevice>> terminalFor(QString method) override;
    QCoro::Task<PaymentDeviceTransactionResult> charge(PaymentDeviceChargeRequest request) override;

private:
    std::shared_ptr<PaymentDeviceService> _devices;
};

} // namespace tpos
