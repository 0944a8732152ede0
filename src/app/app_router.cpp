#include "app/app_router.h"

namespace tpos {

// Rows are matched in this order; each screen adds its row at its place below. Access rules are
// gates wrapped around the page (outside in), each given the route's own path as the return
// location (RouteMatch::matchedPath), never router redirects:
//   RCG RegisterContextGate, ERG EmployeeRequiredGate, EPG EmployeePermissionGate,
//   SRG ShiftRequiredGate, SPG ShiftPermissionGate.
std::vector<RouteDefinition> AppRouter::routes() {
    std::vector<RouteDefinition> rows;
    rows.push_back(RouteDefinition::redirect(QStringLiteral("/"), QStringLiteral("/splash")));
    // "/splash"                    page            SplashPage
    // "/login"                     page            LoginPage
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
    // The settings routes and "/sync" can discard unsent sales, repoint the payment bridge or sign
    // the store out: they also need EPG(accessSettings).
    // "/sync"                      no transition   RCG > ERG > EPG(accessSettings) > SyncStatusPage
    // "/settings"                  no transition   ERG > EPG(accessSettings) > SettingsHomePage
    // "/settings/printers"         no transition   ERG > EPG(accessSettings) > PrinterSettingsPreviewPage
    // "/settings/payment-devices"  no transition   ERG > EPG(accessSettings) > PaymentDevicesPage
    // "/register"                  page            RegisterScreen
    rows.push_back(
        RouteDefinition::redirect(QStringLiteral("/employees"), QStringLiteral("/employee-selection")));
    // "/employees/manage"          no transition   RCG > EmployeeManagementPage(source == "selection")
    // "/inventory-jard"            no transition   ERG > EPG(manageInventory) > DailyInventoryPage
    // "/invoices"                  no transition   RCG > ERG > EPG(manageInvoices) > InvoicesListPage
    return rows;
}

const RouteTable& AppRouter::router() {
    static const RouteTable table(routes());
    return table;
}

} // namespace tpos
