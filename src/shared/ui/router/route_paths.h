#pragma once

#include <QString>

namespace tpos {

// Every path of the program's routes, named once. Screens navigate with these, the route table
// matches them, and the side navigation and the page frame find their records by them.
struct RoutePaths {
    static inline const QString root = QStringLiteral("/");
    static inline const QString splash = QStringLiteral("/splash");
    static inline const QString login = QStringLiteral("/login");
    static inline const QString modeSelection = QStringLiteral("/register/select");
    static inline const QString employeeSelection = QStringLiteral("/employee-selection");
    static inline const QString pos = QStringLiteral("/pos");
    static inline const QString restaurant = QStringLiteral("/pos/restaurant");
    static inline const QString retail = QStringLiteral("/pos/retail");
    static inline const QString cart = QStringLiteral("/cart");
    static inline const QString redeemCoupon = QStringLiteral("/coupons/redeem");
    static inline const QString customers = QStringLiteral("/customers");
    static inline const QString paymentMethods = QStringLiteral("/payment-methods");
    static inline const QString dashboard = QStringLiteral("/dashboard");
    static inline const QString payment = QStringLiteral("/payment");
    static inline const QString receipt = QStringLiteral("/receipt");
    static inline const QString shift = QStringLiteral("/shift");
    // The pattern; a location is `shiftDetailsOf(id)`.
    static inline const QString shiftDetails = QStringLiteral("/shift/details/:id");
    static inline const QString sync = QStringLiteral("/sync");
    static inline const QString settings = QStringLiteral("/settings");
    static inline const QString printers = QStringLiteral("/settings/printers");
    static inline const QString paymentDevices = QStringLiteral("/settings/payment-devices");
    static inline const QString registerSetup = QStringLiteral("/register");
    static inline const QString employees = QStringLiteral("/employees");
    static inline const QString employeeManagement = QStringLiteral("/employees/manage");
    static inline const QString dailyInventory = QStringLiteral("/inventory-jard");
    static inline const QString invoices = QStringLiteral("/invoices");

    // The query parameters that routes and screens read, and the values they compare with.
    static inline const QString returnToParameter = QStringLiteral("returnTo");
    static inline const QString sourceParameter = QStringLiteral("source");
    static inline const QString searchParameter = QStringLiteral("search");
    static inline const QString fromSidebar = QStringLiteral("sidebar");
    static inline const QString fromSelection = QStringLiteral("selection");

    // The details of shift `id`, the id %-encoded as one segment.
    static QString shiftDetailsOf(const QString& id);
    // `path` with "?returnTo=" and `returnTo` %-encoded.
    static QString withReturnTo(const QString& path, const QString& returnTo);
    // `path` with "?source=" and `source`.
    static QString withSource(const QString& path, const QString& source);
};

} // namespace tpos
