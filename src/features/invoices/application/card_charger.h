#pragma once

#include "core/utils/provider_container.h"
#include "features/payments/models/payment_device_transaction.h"
#include "features/payments/models/pos_payment_device.h"

#include <qcorotask.h>

#include <optional>

namespace tpos {

// Where the checkout charges the card lines of a sale: the shop's payment terminals. The program's
// payment device service (shared services) defines `cardChargerProvider`.
class CardCharger {
public:
    virtual ~CardCharger() = default;
    // The active terminal linked to a tender method; none when the method is not paid on one.
    virtual QCoro::Task<std::optional<PosPaymentDevice>> terminalFor(QString method) = 0;
    // The approved result, or a PaymentDeviceException: `uncertain` when the card may have been
    // charged, and the terminal is to be asked again with the same key.
    virtual QCoro::Task<PaymentDeviceTransactionResult> charge(PaymentDeviceChargeRequest request) = 0;
};

extern const Provider<CardCharger> cardChargerProvider;

} // namespace tpos
