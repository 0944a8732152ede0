// Providers declared beside a lower feature's type whose definition reads features above it: the
// composition root wires them, so the lower feature never includes the higher ones.

#include "features/cart/application/cart_controller.h"
#include "features/invoices/application/card_charger.h"
#include "features/invoices/application/pos_invoice_controller.h"
#include "features/invoices/application/post_sale_completion_service.h"
#include "features/invoices/application/sale_checkout.h"
#include "features/payments/data/terminal_charge_repository.h"
#include "features/pos_restaurant/application/restaurant_pos_controller.h"
#include "features/register/application/pos_bootstrap_controller.h"
#include "features/shift/application/shift_status_controller.h"
#include "features/staff/application/employee_session_controller.h"

namespace tpos {

// The checkout reads the shift and the restaurant screen's order.
const Provider<SaleCheckout> saleCheckoutProvider{
    "saleCheckout", [](ProviderContainer& container) {
        std::shared_ptr<PosBootstrapController> registerContext =
            container.read(posBootstrapControllerProvider);
        std::shared_ptr<EmployeeSessionController> employees = container.read(activeEmployeeProvider);
        std::shared_ptr<ShiftStatusController> shifts = container.read(shiftStatusControllerProvider);
        SaleCheckout::Services services;
        services.cart = container.read(cartControllerProvider);
        services.invoices = container.read(posInvoiceControllerProvider);
        services.cards = container.read(cardChargerProvider);
        services.charges = container.read(terminalChargeRepositoryProvider);
        services.postSale = container.read(postSaleCompletionServiceProvider);
        services.order = container.read(restaurantPosControllerProvider);
        services.registerContext = [registerContext] { return registerContext->current(); };
        services.activeEmployee = [employees] { return employees->current(); };
        services.shift = [shifts] { return shifts->state().forSale(); };
        return std::make_shared<SaleCheckout>(std::move(services));
    }};

} // namespace tpos
