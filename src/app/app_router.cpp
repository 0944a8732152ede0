#include "app/app_router.h"

#include "app/route_guards.h"
#include "features/auth/application/auth_session.h"
#include "features/auth/data/auth_repository.h"
#include "features/auth/presentation/login_page.h"
#include "features/cart/application/cart_controller.h"
#include "features/shift/application/shift_status_controller.h"
#include "features/startup/application/startup_pos_validation.h"
#include "features/startup/presentation/splash_page.h"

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
    return new LoginPage(routeContainer(parent).read(loginControllerProvider), parent);
}
} // namespace

// Rows are matched in this order; each screen adds its row at its place below. Access rules are
// gates wrapped around the page (outside in), each given the route's own path as the return
// location (RouteMatch::matchedPath), never router redirects:
//   RCG RegisterContextGate, ERG EmployeeRequiredGate, EPG EmployeePermissionGate,
//   SRG ShiftRequiredGate, SPG ShiftPermissionGate.
std::vector<RouteDefinition> AppRouter::routes() {
    std::vector<RouteDefinition> rows;
    rows.push_back(RouteDefinition::redirect(QStringLiteral("/"), QStringLiteral("/splash")));
    rows.push_back(RouteDefinition::page(QStringLiteral("/splash"), splashPage));
    rows.push_back(RouteDefinition::page(QStringLiteral("/login"), loginPage));
    // "/register/select"           page            ModeSelectionPage
    // "/employee-selection"        no transition   EmployeeSelectionResetPage
    // "/pos"                       no transition   RCG > ERG > EPG(sell) > PosEntryPage
    // "/pos/restaurant"            page            RCG > ERG > EPG(sell) > SRG > RestaurantPosPage
    // "/pos/retail"                page            RCG > ERG > EPG(sell) > SRG > RetailPosPage
    // "/cart"                      page            RCG > ERG > EPG(sell) > CartPage
    // "/coupons/redeem"            no transition   RCG > ERG > EPG(redeemCoupons) > CouponRedemptionPage
    // "/customers"                 no transition   RCG > ERG > CustomersPage
    // "/payment-methods"           no transition   RCG > ERG > PaymentMethodsPage
    // "/dashboard"                 no transition   RCG > ERG > PosDashboardPage
    rows.push_back(RouteDefinition::redirect(QStringLiteral("/payment"), QStringLiteral("/cart")));
    // "/receipt"                   page            RCG > ERG > EPG(sell) > ReceiptPage
    // "/shift"                     no transition   RCG > ERG > SPG > ShiftCashPage
    // "/shift/details/:id"         page            RCG > ERG > ShiftDetailsPage(id)
    // "/sync"                      no transition   RCG > ERG > SyncStatusPage
    // "/settings"                  no transition   ERG > SettingsHomePage
    // "/settings/printers"         no transition   ERG > PrinterSettingsPreviewPage
    // "/settings/payment-devices"  no transition   ERG > PaymentDevicesPage
    // "/register"                  page            RegisterScreen
    rows.push_back(
        RouteDefinition::redirect(QStringLiteral("/employees"), QStringLiteral("/employee-selection")));
    // "/employees/manage"          no transition   RCG > EmployeeManagementPage(source == "selection")
    // "/inventory-jard"            no transition   ERG > EPG(manageInventory) > DailyInventoryPage
    // "/invoices"                  no transition   RCG > ERG > EPG(manageInvoices) > InvoicesListPage
    RouteGuards::guardSettingsRoutes(rows);
    return rows;
}

const RouteTable& AppRouter::router() {
    static const RouteTable table(routes());
    return table;
}

} // namespace tpos
