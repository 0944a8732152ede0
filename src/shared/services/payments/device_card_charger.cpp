#include "shared/services/payments/device_card_charger.h"

#include "shared/services/payments/payment_device_service.h"

#include <stdexcept>

namespace tpos {

const Provider<CardCharger> cardChargerProvider{
    "cardCharger", [](ProviderContainer& container) -> std::shared_ptr<CardCharger> {
        return std::make_shared<DeviceCardCharger>(container.read(paymentDeviceServiceProvider));
    }};

DeviceCardCharger::DeviceCardCharger(std::shared_ptr<PaymentDeviceService> devices)
    : _devices(std::move(devices)) {
    if (!_devices) throw std::invalid_argument("DeviceCardCharger needs a payment device service");
}

QCoro::Task<std::optional<PosPaymentDevice>> DeviceCardCharger::terminalFor(QString method) {
    return _devices->deviceForMethod(std::move(method));
}

QCoro::Task<PaymentDeviceTransactionResult> DeviceCardCharger::charge(PaymentDeviceChargeRequest request) {
    return _devices->charge(std::move(request));
}

} // namespace tpos
