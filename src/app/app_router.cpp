#include "app/app_router.h"

#include "app/route_guards.h"
#include "core/localization/locale_notifier.h"
#include "core/offline/offline_image_cache.h"
#include "core/sync/connectivity_monitor.h"
#include "core/utils/detached_task.h"
#include "features/auth/application/auth_session.h"
#include "features/auth/data/auth_repository.h"
#include "features/auth/presentation/login_page.h"
#include "features/auth/presentation/staff/employee_management_page.h"
#include "features/auth/presentation/staff/employee_selection_page.h"
#include "features/barcode/data/barcode_lookup_repository.h"
#include "features/cart/application/cart_controller.h"
#include "features/coupons/data/coupon_service.h"
#include "features/coupons/presentation/coupon_redemption_page.h"
#include "features/customers/data/pos_customer_repository.h"
#include "features/customers/presentation/customers_page.h"
#include "features/dashboard/application/dashboard_data.h"
#include "features/dashboard/presentation/pos_dashboard_page.h"
#include "features/inventory/application/inventory_controller.h"
#include "features/inventory/presentation/daily_inventory_page.h"
#include "features/invoices/application/pos_invoice_controller.h"
#include "features/invoices/application/sale_checkout.h"
#include "features/invoices/data/pos_invoice_local_repository.h"
#include "features/invoices/data/pos_queue_number_service.h"
#include "features/invoices/presentation/invoice_detail_page.h"
#include "features/invoices/presentation/invoices_list_page.h"
#include "features/invoices/presentation/receipt_page.h"
#include "features/modifiers/data/product_modifier_repository.h"
#include "features/online_orders/application/online_orders_controller.h"
#include "features/payments/application/pos_payment_method_provider.h"
#include "features/payments/presentation/payment_devices_page.h"
#include "features/payments/presentation/payment_methods_page.h"
#include "features/pos/presentation/cart_page.h"
#include "features/pos/presentation/pos_entry_page.h"
#include "features/pos/presentation/retail_pos_page.h"
#include "features/pos_restaurant/application/restaurant_order_printer.h"
#include "features/pos_restaurant/application/restaurant_pos_controller.h"
#include "features/pos_restaurant/presentation/restaurant_pos_page.h"
#include "features/register/application/pos_bootstrap_controller.h"
#include "features/register/presentation/register_screen.h"
#include "features/settings/presentation/printer_settings_preview_page.h"
#include "features/settings/presentation/settings_page.h"
#include "features/shift/application/shift_records.h"
#include "features/shift/application/shift_status_controller.h"
#include "features/shift/presentation/shift_cash_page.h"
#include "features/shift/presentation/shift_details_page.h"
#include "features/staff/application/employee_controller.h"
#include "features/staff/application/employee_session_controller.h"
#include "features/staff/data/employee_local_repository.h"
#include "features/staff/data/employee_remote_repository.h"
#include "features/startup/application/startup_pos_validation.h"
#include "features/startup/presentation/splash_page.h"
#include "features/sync/application/periodic_sync_controller.h"
#include "features/sync/application/sync_status_controller.h"
#include "features/sync/data/sync_service.h"
#include "features/sync/presentation/sync_status_page.h"
#include "shared/services/payments/payment_device_service.h"
#include "shared/services/printing/discovery/printer_auto_discovery_service.h"
#include "shared/services/printing/printers/managed_printer_service.h"
#include "shared/services/printing/printers/pos_receipt_actions.h"
#include "shared/services/printing/printers/printer_service.h"
#include "shared/services/printing/rendering/receipt_logo_loader.h"
#include "shared/services/printing/runs/print_queue_worker.h"
#include "shared/services/printing/runs/print_run.h"
#include "shared/ui/router/route_paths.h"
#include "shared/ui/router/router_view.h"
#include "shared/ui/widgets/kit_texts.h"
#include "shared/ui/widgets/widget_language.h"

namespace tpos {

namespace {
QWidget* splashPage(const RouteMatch&, QWidget* parent) {
    ProviderContainer& container = routeContainer(parent);
    SplashPage::Services services;
    services.session = container.read(authSessionProvider);
    services.auth = container.read(authRepositoryProvider);
    services.validation = container.read(startupPosValidationProvider);
    const std::shared_ptr<CartController> cart = container.read(cartControllerProvider);
    services.restoreCart = [cart] { return cart->restore(); };
    const std::shared_ptr<ShiftStatusController> shift = container.read(shiftStatusControllerProvider);
    services.restoreShift = [shift] { return shift->restore(); };
    return new SplashPage(std::move(services), parent);
}

QWidget* loginPage(const RouteMatch&, QWidget* parent) {
    ProviderContainer& container = routeContainer(parent);
    const std::shared_ptr<LocaleNotifier> locale = container.read(localeStateProvider);
    return new LoginPage(container.read(loginControllerProvider), parent,
                         container.read(connectivityProvider),
                         [locale](const QLocale& chosen) { locale->setLocale(chosen); });
}

QWidget* registerScreen(const RouteMatch& match, QWidget* parent) {
    ProviderContainer& container = routeContainer(parent);
    RegisterScreen::Services services{container.read(posBootstrapControllerProvider),
                                      container.read(posBootstrapRepositoryProvider)};
    return new RegisterScreen(std::move(services), match.queryParameter(RoutePaths::returnToParameter),
                              parent);
}

QWidget* modeSelectionPage(const RouteMatch&, QWidget* parent) {
    return new ModeSelectionPage(parent);
}

QWidget* employeeSelectionPage(const RouteMatch&, QWidget* parent) {
    ProviderContainer& container = routeContainer(parent);
    EmployeeSelectionServices services;
    services.activeEmployee = container.read(activeEmployeeProvider);
    services.employees = container.read(employeeControllerProvider);
    services.pins = container.read(employeeRemoteRepositoryProvider);
    services.shift = container.read(shiftStatusControllerProvider);
    services.context = container.read(posBootstrapControllerProvider);
    services.auth = container.read(authRepositoryProvider);
    services.session = container.read(authSessionProvider);
    return new EmployeeSelectionResetPage(std::move(services), parent);
}

QWidget* employeeManagementPage(const RouteMatch& match, QWidget* parent) {
    ProviderContainer& container = routeContainer(parent);
    EmployeeManagementServices services;
    services.employees = container.read(employeeControllerProvider);
    services.remote = container.read(employeeRemoteRepositoryProvider);
    services.sync = container.read(syncServiceProvider);
    services.auth = container.read(authRepositoryProvider);
    services.activeEmployee = container.read(activeEmployeeProvider);
    services.session = container.read(authSessionProvider);
    const bool fromSelection = match.queryParameter(RoutePaths::sourceParameter) == RoutePaths::fromSelection;
    return new EmployeeManagementPage(std::move(services), fromSelection, parent);
}

QWidget* dashboardPage(const RouteMatch&, QWidget* parent) {
    ProviderContainer& container = routeContainer(parent);
    PosDashboardPage::Services services{
        container.read(activeEmployeeProvider), container.read(posBootstrapControllerProvider),
        container.read(shiftStatusControllerProvider), container.read(dashboardDataProvider)};
    return new PosDashboardPage(std::move(services), parent);
}

QWidget* receiptPage(const RouteMatch&, QWidget* parent) {
    ProviderContainer& container = routeContainer(parent);
    // The receipts' logo cache, as printing fills it.
    auto logos = std::make_shared<ReceiptLogoLoader>(container.read(offlineStoreProvider),
                                                     std::make_shared<SystemClock>());
    ReceiptPage::Services services{container.read(posInvoiceControllerProvider),
                                   container.read(posBootstrapControllerProvider),
                                   container.read(printerServiceProvider),
                                   [logos](QString url) { return logos->logoBytes(std::move(url)); }};
    return new ReceiptPage(std::move(services), parent);
}

QWidget* invoicesPage(const RouteMatch& match, QWidget* parent) {
    ProviderContainer& container = routeContainer(parent);
    InvoicesListPage::Services services;
    const std::shared_ptr<PosInvoiceLocalRepository> invoices =
        container.read(posInvoiceLocalRepositoryProvider);
    services.loadInvoices = [invoices] { return invoices->all(); };
    services.invoices = container.read(posInvoiceControllerProvider);
    services.context = container.read(posBootstrapControllerProvider);
    services.printers = container.read(printerServiceProvider);
    services.printRun = container.read(printRunProvider);
    // A void, refund or payment change leaves at once when the back-office answers, as a sale does
    // from the selling screens, instead of waiting for the next synchronisation.
    services.sendChanges = [periodic = container.read(periodicSyncControllerProvider)] {
        runDetached(QStringLiteral("invoices.send_changes"), [periodic] { return periodic->sendNow(); });
    };
    services.staff = [staff = container.read(employeeLocalRepositoryProvider)] { return staff->allCached(); };
    services.openDetails = [](QWidget* list, const PosInvoice& invoice, const InvoiceShownNames& names) {
        InvoiceDetailPage::open(list, invoice, names);
    };
    return new InvoicesListPage(std::move(services), match.queryParameter(RoutePaths::sourceParameter),
                                match.queryParameter(RoutePaths::searchParameter), parent);
}

QWidget* customersPage(const RouteMatch&, QWidget* parent) {
    ProviderContainer& container = routeContainer(parent);
    std::shared_ptr<SyncService> sync = container.read(syncServiceProvider);
    return new CustomersPage(
        {container.read(posCustomerRepositoryProvider), [sync]() { return sync->synchronize(false); }},
        parent);
}

QWidget* paymentMethodsPage(const RouteMatch&, QWidget* parent) {
    ProviderContainer& container = routeContainer(parent);
    return new PaymentMethodsPage(
        {container.read(posBootstrapControllerProvider), container.read(posPaymentMethodRepositoryProvider)},
        parent);
}

QWidget* syncStatusPage(const RouteMatch&, QWidget* parent) {
    return new SyncStatusPage(routeContainer(parent).read(syncStatusControllerProvider), parent);
}

QWidget* paymentDevicesPage(const RouteMatch& match, QWidget* parent) {
    ProviderContainer& container = routeContainer(parent);
    PaymentDevicesPage::Services services{container.read(paymentDeviceServiceProvider),
                                          container.read(paymentDeviceDiscoveryServiceProvider)};
    return new PaymentDevicesPage(
        std::move(services), match.queryParameter(RoutePaths::sourceParameter) == RoutePaths::fromSidebar,
        parent);
}

QWidget* dailyInventoryPage(const RouteMatch&, QWidget* parent) {
    ProviderContainer& container = routeContainer(parent);
    return new DailyInventoryPage({container.read(posBootstrapControllerProvider),
                                   container.read(inventoryControllerProvider),
                                   container.read(localStockRepositoryProvider)},
                                  parent);
}

// What the payment dialog reads, from the root view's services.
PaymentDialog::Services paymentServices(ProviderContainer& container) {
    PaymentDialog::Services services;
    services.checkout = container.read(saleCheckoutProvider);
    services.cart = container.read(cartControllerProvider);
    const std::shared_ptr<PosBootstrapController> context = container.read(posBootstrapControllerProvider);
    services.registerContext = [context] { return context->current(); };
    services.registerContextChanges = context;
    services.devices = container.read(paymentDeviceServiceProvider);
    services.methods = container.read(posPaymentMethodRepositoryProvider);
    return services;
}

QWidget* posEntryPage(const RouteMatch&, QWidget* parent) {
    ProviderContainer& container = routeContainer(parent);
    PosEntryPage::Services services;
    services.activeEmployee = container.read(activeEmployeeProvider);
    services.context = container.read(posBootstrapControllerProvider);
    services.shift = container.read(shiftStatusControllerProvider);
    return new PosEntryPage(std::move(services), parent);
}

// What both selling pages read, filled alike.
template <class Services> void fillSellingServices(ProviderContainer& container, Services& services) {
    services.context = container.read(posBootstrapControllerProvider);
    services.shift = container.read(shiftStatusControllerProvider);
    services.cart = container.read(cartControllerProvider);
    services.onlineOrders = container.read(onlineOrdersControllerProvider);
    const std::shared_ptr<EmployeeSessionController> employees = container.read(activeEmployeeProvider);
    services.activeEmployee = [employees] { return employees->current(); };
    services.employeeChanges = employees;
    services.barcodes = container.read(barcodeLookupRepositoryProvider);
    services.modifiers = container.read(productModifierRepositoryProvider);
    services.invoices = container.read(posInvoiceControllerProvider);
    services.invoiceRecords = container.read(posInvoiceLocalRepositoryProvider);
    services.receipts = container.read(posReceiptActionsProvider);
    services.images = container.read(offlineImageBytesProvider);
    services.stock = container.read(localStockRepositoryProvider);
    services.payment = paymentServices(container);
}

QWidget* retailPosPage(const RouteMatch&, QWidget* parent) {
    ProviderContainer& container = routeContainer(parent);
    RetailPosPage::Services services;
    fillSellingServices(container, services);
    return new RetailPosPage(std::move(services), parent);
}

QWidget* restaurantPosPage(const RouteMatch&, QWidget* parent) {
    ProviderContainer& container = routeContainer(parent);
    RestaurantPosPage::Services services;
    fillSellingServices(container, services);
    services.restaurant = container.read(restaurantPosControllerProvider);
    services.customers = container.read(posCustomerRepositoryProvider);
    services.orderPrinter = container.read(restaurantOrderPrinterProvider);
    services.queueNumbers = container.read(posQueueNumberServiceProvider);
    services.printRun = container.read(printRunProvider);
    return new RestaurantPosPage(std::move(services), parent);
}

QWidget* cartPage(const RouteMatch&, QWidget* parent) {
    ProviderContainer& container = routeContainer(parent);
    CartPage::Services services;
    services.cart = container.read(cartControllerProvider);
    services.payment = paymentServices(container);
    return new CartPage(std::move(services), parent);
}

QWidget* couponRedemptionPage(const RouteMatch&, QWidget* parent) {
    ProviderContainer& container = routeContainer(parent);
    CouponRedemptionPage::Services services;
    services.coupons = container.read(couponServiceProvider);
    const std::shared_ptr<SyncService> sync = container.read(syncServiceProvider);
    services.isOnline = [sync] { return sync->isOnline(); };
    return new CouponRedemptionPage(std::move(services), parent);
}

QWidget* shiftCashPage(const RouteMatch& match, QWidget* parent) {
    ProviderContainer& container = routeContainer(parent);
    ShiftCashPage::Services services{container.read(shiftStatusControllerProvider),
                                     container.read(shiftRecordsProvider)};
    // "Open shift and start selling": after an opening the page goes to its returnTo, else to the
    // selling screens, for whoever their record lets in once the shift is open (anyone else stays,
    // in close mode).
    QString afterOpening = match.queryParameter(RoutePaths::returnToParameter);
    const RouterView* router = RouterView::of(parent);
    if (afterOpening.isEmpty() && router &&
        router->table().letsIn(RoutePaths::pos, container.read(activeEmployeeProvider)->current(), true))
        afterOpening = RoutePaths::pos;
    return new ShiftCashPage(std::move(services), afterOpening, parent);
}

QWidget* shiftDetailsPage(const RouteMatch& match, QWidget* parent) {
    ProviderContainer& container = routeContainer(parent);
    const std::shared_ptr<PosBootstrapController> context = container.read(posBootstrapControllerProvider);
    ShiftDetailsPage::Services services;
    services.records = container.read(shiftRecordsProvider);
    services.printers = container.read(printerServiceProvider);
    services.context = [context] { return context->current(); };
    services.staff = [staff = container.read(employeeLocalRepositoryProvider)] { return staff->allCached(); };
    return new ShiftDetailsPage(std::move(services), match.pathParameter(QStringLiteral("id")), parent);
}

SettingsServices settingsServices(ProviderContainer& container) {
    SettingsServices services;
    services.locale = container.read(localeStateProvider);
    services.sync = container.read(syncServiceProvider);
    services.context = container.read(posBootstrapControllerProvider);
    services.activeEmployee = container.read(activeEmployeeProvider);
    services.auth = container.read(authRepositoryProvider);
    services.session = container.read(authSessionProvider);
    services.printers = container.read(managedPrinterServiceProvider);
    services.worker = container.read(printQueueWorkerProvider);
    services.run = container.read(printRunProvider);
    services.discovery = container.read(printerDiscoveryServiceProvider);
    // Only when the program runs it (the root view starts it): a page never starts background passes.
    if (container.exists(printerAutoDiscoveryProvider))
        services.autoDiscovery = container.read(printerAutoDiscoveryProvider);
    services.invoices = container.read(posInvoiceLocalRepositoryProvider);
    return services;
}

bool showsBack(const RouteMatch& match) {
    return match.queryParameter(RoutePaths::sourceParameter) != RoutePaths::fromSidebar;
}

QWidget* settingsHomePage(const RouteMatch& match, QWidget* parent) {
    return new SettingsPage(settingsServices(routeContainer(parent)), showsBack(match), parent);
}

QWidget* printerSettingsPreviewPage(const RouteMatch& match, QWidget* parent) {
    return new PrinterSettingsPreviewPage(settingsServices(routeContainer(parent)), showsBack(match), parent);
}

// A title or an entry's label from the shared keys of the translation table.
RouteText routeSharedText(const char* key) {
    return
        [key](const QWidget* context) { return WidgetLanguage::texts(context).t(QString::fromLatin1(key)); };
}

SideNavigationEntry routeSideEntry(SideEntryPosition position, AppGlyph icon, RouteText label) {
    SideNavigationEntry entry;
    entry.position = position;
    entry.icon = icon;
    entry.label = std::move(label);
    return entry;
}
} // namespace

// One record per screen, matched in this order. A record names its gates (RouteAccess, wrapped
// around the page outside in by RouteGuards::guardRoutes, each given the route's own path as the
// return location); a record that names none is refused to everyone. The side navigation lists the
// records that have an entry, in the entries' positions, to whom their gates let in. Back leads to
// the dashboard unless a record names another place.
std::vector<RouteDefinition> AppRouter::records() {
    using P = RoutePaths;
    using Access = RouteAccess;
    using Place = SideEntryPosition;
    const RouteAccess selling = Access::employeeAtRegister().requiring(EmployeePermission::sell);
    const RouteAccess settings = Access::employeeOnly().requiring(EmployeePermission::accessSettings);
    const RouteText pointOfSale = routeSharedText("pointOfSale");
    std::vector<RouteDefinition> rows;
    const auto add = [&rows](RouteDefinition row, std::optional<RouteAccess> access) -> RouteDefinition& {
        if (access) row.access = *access;
        return rows.emplace_back(std::move(row));
    };
    const auto page = [](const QString& path, PageBuilder build) {
        return RouteDefinition::page(path, std::move(build));
    };
    const auto instant = [](const QString& path, PageBuilder build) {
        return RouteDefinition::pageWithoutTransition(path, std::move(build));
    };

    add(RouteDefinition::redirect(P::root, P::splash), std::nullopt).root = true;
    add(page(P::splash, splashPage), Access::open()).root = true;
    add(page(P::login, loginPage), Access::open()).root = true;
    {
        RouteDefinition& row = add(page(P::modeSelection, modeSelectionPage), Access::open());
        row.title = routeSharedText("deviceRegister");
        row.sideNavigation = false;
    }
    {
        // The staff selection too needs the register: a terminal signed in for the first time sets
        // up its register before anyone can enter a PIN (the PIN check needs a device the server
        // knows). A context the server refuses still shows the page: its sign-out must stay reachable.
        RouteDefinition& row = add(instant(P::employeeSelection, employeeSelectionPage),
                                   Access::atRegister().showingPageWithoutContext());
        row.sideNavigation = false;
        row.sideEntry = routeSideEntry(Place::signOut, AppGlyph::signOut,
                                       [](const QWidget* context) { return KitTexts(context).signOut(); });
        row.sideEntry->footer = true;
    }
    {
        RouteDefinition& row = add(instant(P::pos, posEntryPage), selling);
        row.title = pointOfSale;
        row.defaultBar = false;
        row.sideEntry =
            routeSideEntry(Place::pos, AppGlyph::cart, [](const QWidget*) { return QStringLiteral("POS"); });
        row.sideEntry->underToo = true;
    }
    for (const auto& [path, build] :
         {std::pair{P::restaurant, &restaurantPosPage}, std::pair{P::retail, &retailPosPage}}) {
        RouteDefinition& row = add(page(path, build), selling.withOpenShift());
        row.title = pointOfSale;
        row.sideNavigation = false;
        row.defaultBar = false;
    }
    add(page(P::cart, cartPage), selling);
    {
        RouteDefinition& row = add(instant(P::redeemCoupon, couponRedemptionPage),
                                   Access::employeeAtRegister().requiring(EmployeePermission::redeemCoupons));
        row.title = routeSharedText("redeemCoupon");
        row.sideEntry = routeSideEntry(Place::redeemCoupon, AppGlyph::ticket, row.title);
    }
    {
        RouteDefinition& row = add(instant(P::customers, customersPage), Access::employeeAtRegister());
        row.title = routeSharedText("customers");
        row.sideEntry = routeSideEntry(Place::customers, AppGlyph::people, row.title);
    }
    add(instant(P::paymentMethods, paymentMethodsPage), Access::employeeAtRegister()).sideEntry =
        routeSideEntry(Place::paymentMethods, AppGlyph::creditCard,
                       [](const QWidget* context) { return KitTexts(context).paymentMethods(); });
    {
        RouteDefinition& row = add(instant(P::dashboard, dashboardPage), Access::employeeAtRegister());
        row.title = routeSharedText("home");
        row.sideEntry = routeSideEntry(Place::home, AppGlyph::home, row.title);
        row.backTo = P::pos;
    }
    {
        RouteDefinition& row = add(RouteDefinition::redirect(P::payment, P::cart), std::nullopt);
        row.sideNavigation = false;
        row.backTo = P::pos;
    }
    add(page(P::receipt, receiptPage), selling).sideNavigation = false;
    {
        RouteDefinition& row =
            add(instant(P::shift, shiftCashPage), Access::employeeAtRegister().withShiftPermission());
        row.title = routeSharedText("shift");
        row.sideEntry = routeSideEntry(Place::shift, AppGlyph::clock, row.title);
    }
    add(page(P::shiftDetails, shiftDetailsPage), Access::employeeAtRegister()).title =
        routeSharedText("shift");
    // The synchronisation page and the settings pages can discard unsent sales, repoint the payment
    // terminals or sign the store out: they need `accessSettings`, and so do their entries.
    {
        RouteDefinition& row =
            add(instant(P::sync, syncStatusPage),
                Access::employeeAtRegister().requiring(EmployeePermission::accessSettings));
        row.title = routeSharedText("sync");
        row.sideEntry = routeSideEntry(Place::sync, AppGlyph::sync, row.title);
    }
    {
        RouteDefinition& row = add(instant(P::settings, settingsHomePage), settings);
        row.title = routeSharedText("settings");
        row.sideEntry = routeSideEntry(Place::settings, AppGlyph::gear, row.title);
        row.sideEntry->location = P::withSource(P::settings, P::fromSidebar);
    }
    {
        RouteDefinition& row = add(instant(P::printers, printerSettingsPreviewPage), settings);
        row.title = routeSharedText("printers");
        row.sideEntry = routeSideEntry(Place::printers, AppGlyph::printer, row.title);
    }
    {
        RouteDefinition& row = add(instant(P::paymentDevices, paymentDevicesPage), settings);
        row.title = [](const QWidget* context) { return KitTexts(context).paymentDevices(); };
        row.sideEntry = routeSideEntry(Place::paymentDevices, AppGlyph::handheld, row.title);
        row.sideEntry->location = P::withSource(P::paymentDevices, P::fromSidebar);
    }
    {
        RouteDefinition& row = add(page(P::registerSetup, registerScreen), Access::open());
        row.title = routeSharedText("deviceRegister");
        row.sideNavigation = false;
    }
    add(RouteDefinition::redirect(P::employees, P::employeeSelection), std::nullopt);
    {
        // Reached from the staff selection before anyone is active (its changes ask for the account
        // password); the side navigation offers it only to employees who manage the staff.
        RouteDefinition& row =
            add(instant(P::employeeManagement, employeeManagementPage), Access::atRegister());
        row.sideEntry =
            routeSideEntry(Place::employeeManagement, AppGlyph::group, routeSharedText("employeeManagement"));
        row.sideEntry->alsoNeeds = EmployeePermission::manageEmployees;
    }
    {
        RouteDefinition& row = add(instant(P::dailyInventory, dailyInventoryPage),
                                   Access::employeeOnly().requiring(EmployeePermission::manageInventory));
        row.sideEntry =
            routeSideEntry(Place::dailyInventory, AppGlyph::box, routeSharedText("dailyInventory"));
        row.sideEntry->stockKeepingOnly = true;
    }
    {
        RouteDefinition& row =
            add(instant(P::invoices, invoicesPage),
                Access::employeeAtRegister().requiring(EmployeePermission::manageInvoices));
        row.title = routeSharedText("invoicesReturns");
        row.sideEntry = routeSideEntry(Place::invoices, AppGlyph::document, row.title);
        row.sideEntry->underToo = true;
        row.sideEntry->location = P::withSource(P::invoices, P::fromSidebar);
    }
    return rows;
}

std::vector<RouteDefinition> AppRouter::routes() {
    std::vector<RouteDefinition> rows = records();
    RouteGuards::guardRoutes(rows);
    return rows;
}

const RouteTable& AppRouter::router() {
    static const RouteTable table(routes());
    return table;
}

} // namespace tpos
