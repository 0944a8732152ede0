// Providers declared beside a lower feature's type whose definition reads features above it: the
// composition root wires them, so the lower feature never includes the higher ones.

#include "core/offline/offline_image_cache.h"
#include "core/utils/detached_task.h"
#include "features/cart/application/cart_controller.h"
#include "features/inventory/data/local_stock_repository.h"
#include "features/invoices/application/card_charger.h"
#include "features/invoices/application/paid_sale_finisher.h"
#include "features/invoices/application/pos_invoice_controller.h"
#include "features/invoices/application/sale_checkout.h"
#include "features/payments/data/terminal_charge_repository.h"
#include "features/pos_restaurant/application/restaurant_pos_controller.h"
#include "features/register/application/pos_bootstrap_controller.h"
#include "features/register/data/pos_bootstrap_repository.h"
#include "features/shift/application/shift_status_controller.h"
#include "features/staff/application/employee_controller.h"
#include "features/staff/application/employee_session_controller.h"
#include "features/sync/data/unsynced_local_work.h"

#include <exception>

namespace tpos {

// The register context seeds the stock, prefetches the menu's images, and refuses a switch to
// another store while work is unsynced.
const Provider<PosBootstrapRepository> posBootstrapRepositoryProvider{
    "posBootstrapRepository", [](ProviderContainer& container) {
        PosBootstrapRepository::Hooks hooks;
        std::shared_ptr<OfflineImageCache> images = container.read(offlineImageCacheProvider);
        hooks.prefetchImages = [images](QStringList urls) {
            runDetached(QStringLiteral("bootstrap.image_prefetch"),
                        [images, urls]() -> QCoro::Task<> { co_await images->prefetch(urls); });
        };
        std::shared_ptr<LocalStockRepository> stock = container.read(localStockRepositoryProvider);
        hooks.seedStock = [stock](PosBootstrap record) -> QCoro::Task<> {
            auto seeding = stock->initializeFromBootstrap(record.products);
            co_await std::move(seeding);
        };
        std::shared_ptr<OfflineStore> store = container.read(offlineStoreProvider);
        hooks.unsyncedWork = [store]() -> QCoro::Task<int> {
            auto counting = UnsyncedLocalWork::count(store);
            const UnsyncedLocalWork work = co_await std::move(counting);
            co_return work.total();
        };
        return std::make_shared<PosBootstrapRepository>(
            container.read(apiClientProvider), store, container.read(offlineQueueProvider),
            std::make_shared<SystemClock>(), uuidV4, std::move(hooks));
    }};

namespace {

// The staff list's full synchronisation reloads the register context; the staff page then builds
// the published context again, which takes this download as it stands instead of making another.
QCoro::Task<> reloadContextForStaff(std::shared_ptr<PosBootstrapRepository> context) {
    context->offerNextServerLoad();
    std::exception_ptr failure;
    try {
        auto loading = context->load();
        co_await std::move(loading);
    } catch (...) {
        failure = std::current_exception();
    }
    // No build follows a failure: nothing is left waiting for one.
    if (failure) {
        context->takeServerLoadOffer();
        std::rethrow_exception(failure);
    }
}

} // namespace

// The staff list reloads the register context.
const Provider<EmployeeController> employeeControllerProvider{
    "employeeController", [](ProviderContainer& container) {
        // A full synchronisation reloads the register context first; it brings the register's staff.
        std::shared_ptr<PosBootstrapRepository> context = container.read(posBootstrapRepositoryProvider);
        EmployeeController::ContextReloader reload = [context]() { return reloadContextForStaff(context); };
        auto controller = std::make_shared<EmployeeController>(
            container.read(employeeRemoteRepositoryProvider), container.read(employeeLocalRepositoryProvider),
            std::move(reload));
        std::weak_ptr<EmployeeController> weak = controller;
        runDetached(QStringLiteral("employee.controller.build"), [weak]() -> QCoro::Task<> {
            if (auto self = weak.lock()) co_await self->build();
        });
        return controller;
    }};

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
        services.finisher = container.read(paidSaleFinisherProvider);
        services.order = container.read(restaurantPosControllerProvider);
        services.registerContext = [registerContext] { return registerContext->current(); };
        services.activeEmployee = [employees] { return employees->current(); };
        services.shift = [shifts] { return shifts->forSale(); };
        return std::make_shared<SaleCheckout>(std::move(services));
    }};

} // namespace tpos
